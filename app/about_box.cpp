#include "app/about_box.h"

#include "app/fonts.h"
#include "app/program_icon.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

TAboutBox::TAboutBox(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint)
    , Panel1(new QFrame(this))
    , ProgramIcon(new QLabel(Panel1))
    , ProductName(new QLabel(QStringLiteral("Pelmora"), Panel1))
    , Version(new QLabel(QStringLiteral("Version 1.7"), Panel1))
    , Copyright(new QLabel(QStringLiteral("Copyright (C) 2026 The Pelmora developers. "
                                          "All rights reserved."),
                           Panel1))
    , OKButton(new QPushButton(QStringLiteral("OK"), this)) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About Pelmora"));
    setFont(CourierFont(13));
    // Together with MSWindowsFixedSizeDialogHint this keeps the hand-placed geometry from being
    // stretched.
    setFixedSize(292, 173);

    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 8, 277, 121);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(2);
    Panel1->setAccessibleName(QStringLiteral("バージョン情報"));

    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(16, 8, 33, 33); // 24, 16 in the dialog
    ProgramIcon->setPixmap(ProgramPixmap(33));
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setAccessibleName(QStringLiteral("Pelmora のアイコン"));

    ProductName->setObjectName(QStringLiteral("ProductName"));
    ProductName->setFont(CourierFont(16, true));
    ProductName->move(72, 8);
    // The label takes the size of its text; TFormMain::btnAboutClick replaces the text with the
    // application title and calls adjustSize again.
    ProductName->adjustSize();

    Version->setObjectName(QStringLiteral("Version"));
    Version->move(72, 32);
    Version->adjustSize();

    Copyright->setObjectName(QStringLiteral("Copyright"));
    Copyright->setFont(CourierFont(12));
    Copyright->setGeometry(0, 64, 217, 30); // 8, 72 in the dialog
    Copyright->setWordWrap(true);

    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(111, 140, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    // primaryScreen can be null, so the dialog then stays where Qt puts it. For a 1920x1040
    // available area the centre is (959,519), rect().center() is (145,86), and the dialog moves to
    // (814,433).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
