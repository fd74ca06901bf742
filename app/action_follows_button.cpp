/*
 * Keeps an action's enabled state equal to a button's. A follower object, parented to the button
 * so it is deleted with it, copies isEnabled() once at creation and again on each EnabledChange
 * the button receives.
 */
#include "app/action_follows_button.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QPointer>

namespace {

// Watches the button's enabled changes; lives as the button's child.
class EnabledFollower final : public QObject {
public:
    EnabledFollower(QAction* action, QAbstractButton* button)
        : QObject(button), action_(action), button_(button) {
        button->installEventFilter(this);
        Follow();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returning false leaves the event to reach the button as usual.
        if (watched == button_ && event->type() == QEvent::EnabledChange) Follow();
        return false;
    }

private:
    void Follow() {
        if (action_) action_->setEnabled(button_->isEnabled());
    }

    // If the action is deleted first, the QPointer goes null and Follow does nothing.
    QPointer<QAction> action_;
    QAbstractButton* button_;
};

}  // namespace

void MakeActionFollowButton(QAction* action, QAbstractButton* button) {
    new EnabledFollower(action, button);
}
