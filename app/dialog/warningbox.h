#pragma once
// The conversion's messages as modal boxes owned by the dialog.
#include <QCoreApplication>
#include <QString>
#include <Qt>
#include <string>
#include <vector>

#include "platform/messagebox.h"

class QMessageBox;
class QWidget;

// The title bar of the dialog's message boxes: a caption and the close button, nothing to
// minimise or maximise (the boxes keep the size they take).
constexpr Qt::WindowFlags kBoxWindowFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                            Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

// Makes a box at least width wide (0: as it is), but no wider than its owner where the texts
// can wrap to that, so that it opens over the owner and not past its edges. A path in the
// texts may wrap after each of its slashes. No owner: the width alone.
void FitBoxOverOwner(QMessageBox& box, QWidget* owner, int width);

// The conversion's own messages ("Completed", "Shp file is not found." ...) in the language
// of the dialog's translation; the text itself where it has none.
QString TranslatedMessage(const char* text);

// Shows the messages of a run in modal boxes captioned "Vantrel" with an OK button, each
// returning when the user has closed it. A failure shows alone, with the exclamation icon:
// its message as the box's text and what to fix (the reason) below it. "Completed", which the
// conversion gives only for a document written, comes with the information icon. Warnings given before a message are
// shown with it, below its text. Each box is at least wide enough for its caption. The owner must outlive the sink. The
// conversion's messages are shown in the dialog's language; the reasons and warnings, built from paths and the system's
// words, as they come.
class CWarningBoxSink : public IMessageSink {
    Q_DECLARE_TR_FUNCTIONS(CWarningBoxSink)

public:
    explicit CWarningBoxSink(QWidget* owner) : m_owner(owner) {}
    ~CWarningBoxSink() override = default;
    void BeginRun() override;
    void ShowMessage(const char* text) override;
    void ShowFailure(const char* text, const std::string& reason) override;
    void ShowWarning(const std::string& text) override;

    // The least width of a box for its caption: the caption in a bold face of the box's
    // font, and room beside it for the window's icon and title-bar buttons as window
    // managers draw them.
    static int CaptionWidth(const QMessageBox& box);

protected:
    // Shows the box modally, with the arrow pointer over it, and returns when it is closed.
    virtual void Present(QMessageBox& box);

private:
    void Show(bool failure, const QString& text, const QString& below);

    QWidget* m_owner;
    std::vector<std::string> m_warnings;  // not shown yet
};
