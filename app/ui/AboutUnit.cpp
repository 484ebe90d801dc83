/*
 * Builds the modal about box and closes it on OK. The constructor makes the widgets and nests
 * their layouts, but leaves the icon's label empty; showEvent fills it before the base class
 * handles the event. The widgets belong to the dialog as their Qt parent, so nothing here deletes
 * them.
 */
#include "app/ui/AboutUnit.h"

#include "images/ui/ImageList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorn {

namespace {

constexpr int kIconSize = 48;

QLabel* MakeLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // A label otherwise guesses whether its text is rich text; this shows it letter for letter.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

TAboutForm::TAboutForm(QWidget* parent)
    : QDialog(parent), IconImage(new QLabel(this)),
      OKButton(new QPushButton(QStringLiteral("OK"), this))
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));
    setModal(true);
    QFont face = font();
    face.setFamily(QStringLiteral("Tahoma"));
    face.setPixelSize(13);
    setFont(face);

    IconImage->setObjectName(QStringLiteral("IconImage"));
    // Fixed beforehand, so the layout has its final size while the label still has no pixmap.
    IconImage->setFixedSize(kIconSize, kIconSize);
    IconImage->setAlignment(Qt::AlignCenter);

    QLabel* nameLabel = MakeLabel(QStringLiteral("VORN"), QStringLiteral("NameLabel"), this);
    // A copy of the dialog's font, so the name keeps the family and differs only in size and
    // weight.
    QFont big = face;
    big.setPixelSize(30);
    big.setBold(true);
    nameLabel->setFont(big);

    QLabel* versionLabel = MakeLabel(QStringLiteral("Version ") + QStringLiteral(VORN_VERSION),
                                     QStringLiteral("VersionLabel"), this);
    QLabel* creditsLabel =
        MakeLabel(QStringLiteral("Written by the Vorn developers\nIcons drawn for Vorn"),
                  QStringLiteral("CreditsLabel"), this);

    OKButton->setObjectName(QStringLiteral("OKButton"));
    // Enter presses the default button.
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &TAboutForm::OKButtonClick);

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(nameLabel);
    text->addWidget(versionLabel);
    text->addSpacing(10);
    text->addWidget(creditsLabel);

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(IconImage, 0, Qt::AlignTop);
    top->addLayout(text);

    // Equal stretches on both sides keep the button centred.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(14);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // The dialog takes the size its layout asks for and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Runs at each show, so a box shown again on another screen gets a pixmap for that screen's pixel
// ratio.
void TAboutForm::showEvent(QShowEvent* event)
{
    // The screen, and with it the pixel ratio, is known only once the window is shown.
    IconImage->setPixmap(ImagePixmap(kImgProgram, kIconSize, devicePixelRatioF()));
    QDialog::showEvent(event);
}

void TAboutForm::OKButtonClick()
{
    accept();
}

} // namespace vorn
