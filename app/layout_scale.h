// Windows laid out in pixels for a narrow 8-point font keep that layout where the application's
// font fits it, and grow in proportion where the font is wider or taller: every caption whole.
#pragma once

#include <QRect>
#include <QString>

class QWidget;

struct LayoutScale {
    double x = 1.0;
    double y = 1.0;

    int X(int pixels) const;
    int Y(int pixels) const;
    // Scaled edges, so that neighbours that touched still touch.
    QRect Rect(const QRect& designed) const;
};

// The width a control needs to show its caption whole in its own font: the text plus the
// control's decoration (check box indicator, button margins, group box indent). 0 for controls
// without a one-line caption.
int CaptionWidthNeeded(const QWidget* widget);
// The height a control needs for one line of text in its own font; 0 when it has no text.
int CaptionHeightNeeded(const QWidget* widget);

// The smallest factors (never below 1) by which the controls placed inside `root` must grow so
// that every caption fits: the widest caption-to-width ratio across, the tallest down.
LayoutScale ScaleNeededFor(const QWidget* root);

// Moves and sizes every control placed inside `root` (into plain frames and group boxes, not
// into the inner parts of composite controls) by `scale`.
void ScalePlacedControls(QWidget* root, const LayoutScale& scale);
