// Whether the result log is being written, as the main window's status bar tells it, and when a
// failure deserves a warning: once at the start of each run of failures, not for every block.
#pragma once

#include <string>

class LogHealth {
public:
    // Logging to `fileName` (as shown): a new file starts without failures.
    void Start(std::string fileName);
    void Stop();
    bool Logging() const { return logging_; }

    void Written();
    // A block that did not reach the file (never counted as written). True when it begins a run
    // of failures, so that the engineer is warned now.
    bool Failed(int secondOfDay);
    bool Failing() const { return failing_; }
    int BlocksWritten() const { return blocksWritten_; }

    // "Not logging", "Logging to FILE" or "Log write failed since HH:MM:SS".
    std::string Text() const;

private:
    std::string fileName_;
    bool logging_ = false;
    bool failing_ = false;
    int failingSince_ = 0;  // second of day
    int blocksWritten_ = 0;
};
