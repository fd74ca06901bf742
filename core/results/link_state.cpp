/*
 * Keeps the status bar's link figures from three events per request kind. Sent stamps the kind,
 * Answered turns the stamp into a round trip and ends a silent run, and Unanswered starts or
 * lengthens that run. Text reads the figures back.
 */
#include "core/results/link_state.h"

#include <cstdio>

std::string FormatTimeOfDay(int secondOfDay) {
    char text[16];
    // Taking hours modulo 100 keeps the text within its 16-byte buffer. 86399 gives "23:59:59".
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", secondOfDay / 3600 % 100,
                  secondOfDay / 60 % 60, secondOfDay % 60);
    return text;
}

// Assigning a fresh object clears the stamps, the last reply and both miss counts.
void LinkState::Reset() { *this = LinkState(); }

// A second request of the same kind replaces the earlier stamp, so only the newest is timed.
void LinkState::Sent(LinkRequest request, LinkInstant at) { SentAt(request) = at; }

void LinkState::Answered(LinkRequest request, LinkInstant at) {
    std::optional<LinkInstant>& sent = SentAt(request);
    // A reply whose request was not seen (or was already settled) says nothing of the time taken.
    roundTrip_.reset();
    // A reply at 1500 ms to a request sent at 1200 ms gives 300 ms. A steady time earlier than the
    // send leaves no round trip.
    if (sent && at.steady >= sent->steady) roundTrip_ = at.steady - sent->steady;
    sent.reset();
    // Clearing missedInRow_ ends Silent(); missedTotal_ keeps counting.
    lastReply_ = at.secondOfDay;
    missedInRow_ = 0;
}

void LinkState::Unanswered(LinkRequest request, LinkInstant at) {
    std::optional<LinkInstant>& sent = SentAt(request);
    // Only the first miss of a run sets silentSince_. A ping sent at 10:00:00 and never answered
    // keeps 10:00:00 through later misses.
    if (missedInRow_ == 0) silentSince_ = sent ? sent->secondOfDay : at.secondOfDay;
    sent.reset();
    ++missedInRow_;
    ++missedTotal_;
}

std::string LinkState::Text(std::string_view address) const {
    // A silent run takes precedence over the last reply's figures.
    if (Silent())
        return "No reply from " + std::string(address) + " since " + FormatTimeOfDay(silentSince_) +
               " (" + std::to_string(missedInRow_) + " missed)";
    if (!lastReply_) return {};
    std::string text = "Last reply " + FormatTimeOfDay(*lastReply_);
    if (roundTrip_) text += ", round trip " + std::to_string(roundTrip_->count()) + " ms";
    return text + ", " + std::to_string(missedTotal_) + " missed";
}
