#include "app/dialog/vantrelapp.h"

#include <QApplication>
#include <QString>
#include <clocale>

#include "app/dialog/vantreldlg.h"

CVantrelApp theApp;

CVantrelApp::CVantrelApp() = default;

CVantrelApp::~CVantrelApp() = default;

int CVantrelApp::Run(int& argc, char** argv) {
    Startup(argc, argv);
    InitInstance();
    ExitInstance();
    return 0;
}

void CVantrelApp::Startup(int& argc, char** argv) {
    m_application = std::make_unique<QApplication>(argc, argv);
    // QApplication has just called setlocale(LC_ALL, ""). Paths and names keep the user's
    // codeset (LC_CTYPE); numbers must not depend on the locale.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Vantrel"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0.1"));
    QApplication::setDesktopFileName(QStringLiteral("vantrel"));
}

bool CVantrelApp::InitInstance() {
    CVantrelDlg dialog;
    QApplication::setWindowIcon(dialog.windowIcon());
    dialog.exec();  // the result does not matter: the program ends either way
    return false;
}

void CVantrelApp::ExitInstance() {
    m_application.reset();
}
