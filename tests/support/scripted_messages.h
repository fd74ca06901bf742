// A UserMessages that records every message and dialog and answers from a script, so that
// windows run headless. Installed for its lifetime.
#pragma once

#include <deque>
#include <vector>

#include "app/user_messages.h"

class ScriptedMessages final : public UserMessages {
public:
    ScriptedMessages() { previous_ = SetMessages(this); }
    ~ScriptedMessages() override { SetMessages(previous_); }
    ScriptedMessages(const ScriptedMessages&) = delete;
    ScriptedMessages& operator=(const ScriptedMessages&) = delete;

    // Answers given in order; with none queued a message is answered with its first button of
    // Yes, Ok, No, Cancel, and a file dialog with an empty path (cancelled).
    void QueueAnswer(int button) { answers_.push_back(button); }
    void QueueFileName(const QString& path) { fileNames_.push_back(path); }

    const std::vector<MessageRequest>& Shown() const { return shown_; }
    const std::vector<FileDialogRequest>& Dialogs() const { return dialogs_; }
    int Beeps() const { return beeps_; }
    QString LastText() const { return shown_.empty() ? QString() : shown_.back().text; }
    void Clear() {
        shown_.clear();
        dialogs_.clear();
        beeps_ = 0;
    }

    int ShowMessage(const MessageRequest& request) override {
        shown_.push_back(request);
        if (!answers_.empty()) {
            const int answer = answers_.front();
            answers_.pop_front();
            return answer;
        }
        for (int button : {kButtonYes, kButtonOk, kButtonNo, kButtonCancel})
            if (request.buttons & button) return button;
        return kButtonCancel;
    }
    QString AskSaveFileName(const FileDialogRequest& request) override { return NextFile(request); }
    QString AskOpenFileName(const FileDialogRequest& request) override { return NextFile(request); }
    void Beep() override { ++beeps_; }

private:
    QString NextFile(const FileDialogRequest& request) {
        dialogs_.push_back(request);
        if (fileNames_.empty()) return {};
        QString path = fileNames_.front();
        fileNames_.pop_front();
        return path;
    }

    UserMessages* previous_ = nullptr;
    std::deque<int> answers_;
    std::deque<QString> fileNames_;
    std::vector<MessageRequest> shown_;
    std::vector<FileDialogRequest> dialogs_;
    int beeps_ = 0;
};
