// Every timing of the console's results, automatic updates and QA runs, in one place.
#pragma once

#include "protocol/device_protocol.h"  // kReplyTimeoutMs: how long the transport awaits a reply

// The update timer's tick; the countdowns count these.
inline constexpr int kUpdateTickMs = 1000;
// The transport gives up after the reply time-out; the watchdog allows two ticks more (counted
// below 0) before it fails a timer-driven request itself.
inline constexpr int kWatchdogLimit = -(kReplyTimeoutMs / kUpdateTickMs + 2);
// While the Device reports a test in progress its results are asked for again this often.
inline constexpr int kTestActiveRetrySeconds = 5;
// Consecutive unanswered start-test or read-results requests of a QA run that are sent again;
// one more ends the run.
inline constexpr int kQaMaxRetries = 3;
// The update period and the QA run's number of tests until the engineer enters others.
inline constexpr int kDefaultUpdatePeriodSeconds = 60;
inline constexpr int kDefaultQaCycles = 60;
