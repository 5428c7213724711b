/*
 * Builds the configuration dialog: a group box holding a live trail animation, with the credit
 * labels laid out over it in one horizontally centred column, and an OK button that accepts the
 * dialog. Font sizes and the dialog's fixed size come from the logical DPI, and launch runs the
 * dialog as the program's window.
 */
#include "Kelvra3F.h"

#include "QtKelvra.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

// White text with no background of its own, so the trails show around the letters.
QLabel *creditLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("QLabel { color : white; }"));
    return label;
}

} // namespace

Kelvra3F::Kelvra3F(QWidget *parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    auto *box = new QGroupBox(this);
    box->setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding));

    pAnimation = new QtKelvra(box);
    // While the 3F flag is set, a running preview closes on its next once-a-second poll; the
    // destructor clears it again.
    pAnimation->setConfigOpen(true);
    const int dpi = pAnimation->logicalDpiY();

    QFont titleFont;
    titleFont.setWeight(QFont::Bold);
    titleFont.setFamily(QStringLiteral("Times new roman"));
    // Sizes follow the animation's vertical DPI by integer division: at 96 dpi, 24 px for the
    // title, 19 for the name and 13 for the other labels.
    titleFont.setPixelSize(dpi / 4);
    QLabel *title = creditLabel(QCoreApplication::applicationName(), titleFont, pAnimation);

    QFont nameFont;
    nameFont.setFamily(QStringLiteral("Times new roman"));
    nameFont.setPixelSize(dpi / 5);
    QLabel *name = creditLabel(QStringLiteral("Ada Kelvra"), nameFont, pAnimation);

    QFont textFont;
    textFont.setPixelSize(dpi / 7);
    QLabel *profession = creditLabel(QStringLiteral("Screen saver maker"), textFont, pAnimation);
    QLabel *research = creditLabel(QStringLiteral("Falling red trails\non a black night"),
                                   textFont, pAnimation);
    research->setAlignment(Qt::AlignCenter);
    QLabel *contact = creditLabel(QStringLiteral("kelvra@example.org"), textFont, pAnimation);

    auto *labels = new QGridLayout(pAnimation);
    int row = 0;
    for (QLabel *label : {title, name, profession, research, contact})
        labels->addWidget(label, row++, 0, Qt::AlignHCenter);

    auto *boxGrid = new QGridLayout(box);
    boxGrid->addWidget(pAnimation);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QDialogButtonBox::Ok);
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    ok->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogOkButton));
    connect(ok, SIGNAL(clicked()), this, SLOT(accept()), Qt::AutoConnection);

    auto *grid = new QGridLayout(this);
    grid->addWidget(box);
    grid->addWidget(buttons);

    // 3.5 by 4.5 logical inches: 336 by 432 pixels at 96 dpi.
    setFixedHeight(logicalDpiY() * 35 / 10);
    setFixedWidth(logicalDpiX() * 45 / 10);
}

Kelvra3F::~Kelvra3F()
{
    // This body runs before QObject deletes the children, so pAnimation, owned through the group
    // box, still exists here.
    pAnimation->setConfigOpen(false);
}

int Kelvra3F::launch()
{
    Kelvra3F dialog;
    dialog.show();
    return QApplication::exec();
}
