#pragma once
// The questions the dialog asks before it converts, as an interface so that tests answer them
// without a modal window.
#include <QString>

class QMessageBox;
class QWidget;

class IQuestions {
public:
    virtual ~IQuestions() = default;
    // Asks a question that Yes or No answers, No being the answer Enter and Escape give;
    // true for Yes.
    virtual bool Confirm(QWidget* owner, const QString& question) = 0;
};

// Sets up the box a question is asked in: captioned "Vantrel", the question icon, Yes and
// No with No the default and the escape button, and no title-bar buttons but the close.
void ConfigureQuestionBox(QMessageBox& box, const QString& question);

// Asks in a modal message box set up by ConfigureQuestionBox over the owner.
class CQtQuestions : public IQuestions {
public:
    bool Confirm(QWidget* owner, const QString& question) override;
};
