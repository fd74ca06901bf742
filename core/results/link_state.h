// Whether the Device still answers, as the main window's status bar tells it: when the last
// reply came and how long it took, and how many requests went unanswered since. Requests are
// tracked by kind, one outstanding of each (a ping and a results read): a reply or a time-out
// settles the newest request of its kind.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// A moment as the link state needs it: a steady clock for round trips, the local time of day
// for the texts.
struct LinkInstant {
    std::chrono::milliseconds steady{0};
    int secondOfDay = 0;  // local time, 0 to 86399
};

// "HH:MM:SS".
std::string FormatTimeOfDay(int secondOfDay);

enum class LinkRequest { Ping, Results };

class LinkState {
public:
    // Another Device: what was known of the previous one no longer holds.
    void Reset();
    void Sent(LinkRequest request, LinkInstant at);
    // Any answer, an error status included, shows that the Device is alive.
    void Answered(LinkRequest request, LinkInstant at);
    // No answer in time. A request whose sending was not seen counts from `at`.
    void Unanswered(LinkRequest request, LinkInstant at);

    // The Device stopped answering: requests went unanswered since the last reply.
    bool Silent() const { return missedInRow_ > 0; }
    // Unanswered requests since the last reply, and since the Device was chosen.
    int MissedInRow() const { return missedInRow_; }
    int MissedTotal() const { return missedTotal_; }

    // Empty before anything was settled; "Last reply HH:MM:SS, round trip N ms, M missed" while
    // the Device answers; "No reply from ADDRESS since HH:MM:SS (N missed)" once it stopped,
    // with the time the first unanswered request of the run went out.
    std::string Text(std::string_view address) const;

private:
    static constexpr std::size_t kKinds = 2;
    std::optional<LinkInstant>& SentAt(LinkRequest request) {
        return sent_[static_cast<std::size_t>(request)];
    }

    std::optional<LinkInstant> sent_[kKinds];
    std::optional<int> lastReply_;  // second of day
    std::optional<std::chrono::milliseconds> roundTrip_;
    int silentSince_ = 0;  // second of day
    int missedInRow_ = 0;
    int missedTotal_ = 0;
};
