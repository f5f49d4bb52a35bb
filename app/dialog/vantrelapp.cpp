#include "app/dialog/vantrelapp.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>
#include <clocale>

#include "app/dialog/vantreldlg.h"
#include "vantrel_version.h"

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
    QApplication::setApplicationVersion(QString::fromLatin1(kVantrelFileVersion));
    QApplication::setDesktopFileName(QStringLiteral("vantrel"));
    LoadQtTranslations(QLocale::system());
    LoadDialogTranslations(QLocale::system());
}

bool CVantrelApp::LoadDialogTranslations(const QLocale& locale) {
    if (m_dialogTranslator) {
        QApplication::removeTranslator(m_dialogTranslator.get());
        m_dialogTranslator.reset();
    }
    auto translator = std::make_unique<QTranslator>();
    // "vantrel_ko", as the locale's languages give them; the English texts are the sources.
    if (!translator->load(locale, QStringLiteral("vantrel"), QStringLiteral("_"), QStringLiteral(":/translations"))) {
        return false;
    }
    QApplication::installTranslator(translator.get());
    m_dialogTranslator = std::move(translator);
    return true;
}

bool CVantrelApp::LoadQtTranslations(const QLocale& locale) {
    if (m_qtTranslator) {
        QApplication::removeTranslator(m_qtTranslator.get());
        m_qtTranslator.reset();
    }
    auto translator = std::make_unique<QTranslator>();
    // "qtbase_de_DE", then "qtbase_de", as the locale's languages give them.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    QApplication::installTranslator(translator.get());
    m_qtTranslator = std::move(translator);
    return true;
}

bool CVantrelApp::InitInstance() {
    CVantrelDlg dialog;
    QApplication::setWindowIcon(dialog.windowIcon());
    dialog.exec();  // the result does not matter: the program ends either way
    return false;
}

void CVantrelApp::ExitInstance() {
    if (m_qtTranslator) QApplication::removeTranslator(m_qtTranslator.get());
    m_qtTranslator.reset();
    if (m_dialogTranslator) QApplication::removeTranslator(m_dialogTranslator.get());
    m_dialogTranslator.reset();
    m_application.reset();
}
