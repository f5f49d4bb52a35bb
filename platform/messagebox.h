#pragma once
// Stand-in for the modal message box with the exclamation icon: the conversion reports its
// outcome through this interface; the dialog shows a warning box, the command line prints.
class IMessageSink {
public:
    virtual ~IMessageSink() = default;
    // Shows one message and returns when the user has seen it.
    virtual void ShowMessage(const char* text) = 0;
};
