// The window's controls laid out in their design state, and its load and unload handlers.
#include "shell/form1.h"

#include "shell/accessibility.h"
#include "shell/services.h"

#include <QCloseEvent>

namespace {

constexpr quint32 kRed = 0x0000FF;
constexpr quint32 kGreen = 0x00C000;
constexpr quint32 kLightBlue = 0xFF8080;
constexpr quint32 kLightGrey = 0xE0E0E0;
constexpr quint32 kWhite = 0xFFFFFF;

rt::CommandButton *captionButton(QWidget *parent, const QString &caption, const QFont &font)
{
    auto *button = new rt::CommandButton(parent, caption);
    button->setFont(font);
    return button;
}

// The credit text of the info panel: four lines, each ended by CR LF, the first of blanks.
const QString kCredits = QString(45, u' ') + QStringLiteral("\r\n")
                       + QStringLiteral("Készítette: a Novenix csapata \r\n")
                       + QStringLiteral("2026\r\n")
                       + QStringLiteral("novenix@example.org\r\n");

} // namespace

Form1::Form1(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    createControls();
    setTabOrder();
    wireEvents();
    Form_Load();
    installAccessibility(*this);
}

Form1::~Form1()
{
    // The cells outlive the window's own part, and the focused one tells of losing the focus
    // as they go: no handler hears of it.
    for (rt::TextBox *cell : Text1)
        cell->disconnect(this);
}

void Form1::createControls()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Novenix 1.1"));
    // The small sizes a window system shows a window's icon at; larger ones are drawn on demand.
    setWindowIcon(rt::vectorIcon(QStringLiteral(":/resources/icon.svg"),
                                 {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48), QSize(64, 64)}));
    setFixedSize(615, 560);
    setAutoFillBackground(true);
    // The label "Szint :" stands on the window's face, in the face's own text colour.
    rt::setColours(*this, rt::colour::ButtonFace, QPalette::Window, QPalette::WindowText);

    using rt::designFont, rt::Face, rt::Weight;

    // The frame first, so that the top row's controls lie in front of it.
    Frame1 = new QFrame(this);
    Frame1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    rt::place(Frame1, 120, 0, 6975, 975);

    Command1 = new rt::PictureButton(this, kRed, QStringLiteral(":/resources/newgame.svg"), QSize(120, 21));
    rt::place(Command1, 240, 240, 1455, 615);
    Command8 = new rt::PictureButton(this, kGreen, QStringLiteral(":/resources/check.svg"), QSize(120, 21));
    rt::place(Command8, 1800, 240, 1455, 615);

    Text4 = new rt::TextBox(this);
    rt::place(Text4, 3360, 240, 2115, 555);
    Text4->setFont(designFont(Face::MsSansSerif, 24, Weight::Bold));
    Text4->setBackColor(kLightGrey);
    Text4->setText(QStringLiteral("00:00:00"));

    Command11 = new rt::PictureButton(this, kLightBlue, QStringLiteral(":/resources/info.svg"), QSize(120, 24));
    rt::place(Command11, 5640, 240, 1335, 375);

    Text3 = new rt::TextBox(this);
    rt::place(Text3, 7200, 240, 435, 645);
    Text3->setFont(designFont(Face::Verdana, 18, Weight::Bold));
    Text3->setAlignment(Qt::AlignCenter);
    Text3->setBackColor(kLightGrey);
    Text3->setLocked(true);
    Text3->setText(QStringLiteral("2"));

    const QFont small = designFont(Face::MsSansSerif, 8.25, Weight::Bold);
    Command9 = captionButton(this, QStringLiteral("+"), small);
    rt::place(Command9, 7800, 240, 435, 315);
    Command10 = captionButton(this, QStringLiteral("-"), small);
    rt::place(Command10, 7800, 600, 435, 315);

    auto *level = new QLabel(QStringLiteral("Szint :"), this);
    level->setFont(designFont(Face::MsSansSerif, 12, Weight::Bold));
    level->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    rt::place(level, 8280, 240, 1035, 255);
    label2[1] = level;

    const QFont keypad = designFont(Face::MsSansSerif, 13.5, Weight::Bold);
    for (int k = 0; k < 9; ++k) {
        auto *key = captionButton(this, QString::number(k + 1), keypad);
        rt::place(key, 7200 + 600 * (k % 3), 1200 + 600 * (k / 3), 615, 615);
        Command13[std::size_t(k)] = key;
    }

    Picture1 = new rt::PictureBox(this, kWhite);
    rt::place(Picture1, 240, 1200, 6780, 6735);
    Text1 = board::createCells(Picture1);

    // Created after the board, so it lies in front of it.
    Picture2 = new rt::PictureBox(this, rt::colour::ButtonFace);
    rt::place(Picture2, 240, 1200, 6795, 6795);
    // A label breaks lines at LF; the CR of each line end would show as a glyph.
    Label1 = new QLabel(QString(kCredits).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), Picture2);
    Label1->setFont(designFont(Face::MsSansSerif, 9.75, Weight::Bold));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Black letters, as long as the panel's face is light enough for them.
    QPalette credits = Label1->palette();
    credits.setColor(QPalette::WindowText, rt::legibleInkOn(rt::colour::ButtonFace, rt::toQColor(rt::colour::Black)));
    Label1->setPalette(credits);
    rt::place(Label1, 1800, 1320, 2955, 1095);
    Command12 = new rt::PictureButton(Picture2, kWhite, QStringLiteral(":/resources/donate.svg"), QSize(92, 26));
    rt::place(Command12, 2520, 2880, 1455, 615);
    Picture2->hide();

    Command2 = new rt::HiddenButton(this, QStringLiteral("balra"));
    Command3 = new rt::HiddenButton(this, QStringLiteral("le"));
    Command4 = new rt::HiddenButton(this, QStringLiteral("kle"));
    Command5 = new rt::HiddenButton(this, QStringLiteral("kbalra"));
    Command7 = new rt::HiddenButton(this, QStringLiteral("takar"));

    Timer2 = new rt::Timer(this, 1000);

    Frame1->setFocusPolicy(Qt::NoFocus);
    Command1->setFocus();
}

void Form1::setTabOrder()
{
    std::vector<QWidget *> order{Command1, Text3, Text4, Picture1};
    for (int i = 26; i >= 0; --i)
        order.push_back(Text1[std::size_t(i)]);
    for (int i = 27; i < board::CellCount; ++i)
        order.push_back(Text1[std::size_t(i)]);
    order.insert(order.end(), {Command9, Command10, Command11, Picture2, Command8, Command12});
    order.insert(order.end(), Command13.begin(), Command13.end());
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

rt::TextBox *Form1::cell(int index) const
{
    Q_ASSERT(index >= 0 && index < board::CellCount);
    return Text1[std::size_t(index)];
}

void Form1::Form_Load()
{
    for (int index = 0; index < board::CellCount; ++index)
        basegrid[std::size_t(index)] = cell(index)->text();
    hours = 0;
    minutes = 0;
    seconds = 0;
}

void Form1::Form_Unload(int &Cancel)
{
    Q_UNUSED(Cancel);
    rt::end();
}

void Form1::closeEvent(QCloseEvent *event)
{
    int Cancel = 0;
    Form_Unload(Cancel);
    event->setAccepted(Cancel == 0);
}

// The cell text rule: a cell keeps the first character of its text, and only when that is a
// digit 1 to 9. Each write below changes the text and so runs the rule again, nested.
void Form1::text1_Change(qint16 Index)
{
    rt::TextBox *changed = cell(Index);
    changed->setText(board::leadingCharacter(changed->text()));
    if (rt::val(changed->text()) == 0)
        changed->setText(QString());
}
