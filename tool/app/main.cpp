#include "BrindleDlg.h"
#include "WindowLook.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setWindowIcon(brindle::ProgramIcon());
    // Qt's own texts (the standard buttons 确定/取消/是/否) in Chinese.
    QTranslator qtbase;
    if (qtbase.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtbase);
    brindle::CBrindleDlg dialog;
    dialog.exec();
    return 0;
}
