#pragma once
// The conversion's messages as modal warning boxes owned by the dialog.
#include "platform/messagebox.h"

class QWidget;

// Shows each message in a modal box captioned "Vantrel" with the exclamation icon and an OK
// button, and returns when the user has closed it. The owner must outlive the sink.
class CWarningBoxSink : public IMessageSink {
public:
    explicit CWarningBoxSink(QWidget* owner) : m_owner(owner) {}
    void ShowMessage(const char* text) override;

private:
    QWidget* m_owner;
};
