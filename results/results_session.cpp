#include "results/results_session.h"

#include "core/results/device_requests.h"
#include "transport/little_endian.h"

void ResultsSession::BeginResultSet(int channelIndex, int branchIndex) {
    filterLength_ = BuildResultsFilter(channelIndex, branchIndex, filter_);
    setFaults_ = 0;
}

std::span<const std::uint8_t> ResultsSession::Filter() const {
    return {filter_, static_cast<std::size_t>(filterLength_)};
}

std::uint16_t ResultsSession::StartIndex() const { return le::ReadU16(filter_ + 2); }

void ResultsSession::SetStartIndex(std::uint16_t index) { le::WriteU16(filter_ + 2, index); }

bool ResultsSession::ModeLogs(int faults) const {
    return logMode_ == LogMode::All || (logMode_ == LogMode::FaultsOnly && faults != 0);
}

void ResultsSession::ShowCountdownOf(int seconds) {
    countdown_ = seconds;
    view_.ShowCountdown(countdown_);
}

void ResultsSession::CountMissed(bool reset) {
    missed_ = reset ? 0 : missed_ + 1;
    view_.ShowMissedCount(missed_);
}

ResultsSession::TickAction ResultsSession::Tick() {
    ShowCountdownOf(countdown_ - 1);
    // At or below 0 rather than exactly 0: a reply later than a short period (or a period below
    // 1) leaves the countdown below 0, and the updates must not stall there for good.
    if (countdown_ <= 0 && !pending_) {
        pending_ = true;
        return TickAction::Request;
    }
    if (pending_ && countdown_ < kWatchdogLimit) {
        countdown_ = 0;
        return TickAction::GiveUp;
    }
    return TickAction::None;
}

void ResultsSession::FinishTimedRequest(bool deviceTestActive) {
    if (!pending_) return;
    // The countdown was 0 when the request went out and kept falling while the reply was
    // awaited: adding the period keeps one period from request to request.
    ShowCountdownOf(deviceTestActive ? kTestActiveRetrySeconds : countdown_ + updatePeriod_);
    pending_ = false;
}
