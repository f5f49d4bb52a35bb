#pragma once
// The application object: makes the Qt application, shows the main dialog modally and ends
// the program when it closes.
#include <memory>

class QApplication;
class QLocale;
class QTranslator;

class CVantrelApp {
public:
    CVantrelApp();
    ~CVantrelApp();
    CVantrelApp(const CVantrelApp&) = delete;
    CVantrelApp& operator=(const CVantrelApp&) = delete;

    // The whole program: Startup, InitInstance, ExitInstance. argc and argv are main's; the
    // result is the program's exit status.
    int Run(int& argc, char** argv);

    // Makes the QApplication for the program's arguments. Qt takes the process locale from
    // the environment as it starts; numbers are then put back to the "C" locale, so that
    // nothing formats or parses them with a decimal comma. argc and argv must outlive the
    // application, until ExitInstance.
    void Startup(int& argc, char** argv);

    // Shows the main dialog modally and returns false when it has closed: the program does
    // not go on to an event loop of its own.
    bool InitInstance();

    // Destroys the QApplication.
    void ExitInstance();

    // Puts Qt's own texts (its file dialogs and message box buttons) into the language of
    // locale, from Qt's installed translations ("qtbase_" and the locale's name); Startup does
    // this for the user's locale. False, with Qt's English kept, where there are none.
    bool LoadQtTranslations(const QLocale& locale);

    // Puts the dialog's own texts into the language of locale, from the translations the
    // program carries (German and Korean); Startup does this for the user's locale, beside
    // Qt's own. False, with the English texts kept, for another language.
    bool LoadDialogTranslations(const QLocale& locale);

private:
    std::unique_ptr<QApplication> m_application;
    std::unique_ptr<QTranslator> m_qtTranslator;
    std::unique_ptr<QTranslator> m_dialogTranslator;
};

// The one application object, constructed before main.
extern CVantrelApp theApp;
