// The game's one window: its controls, its fields and its event handlers.
#pragma once

#include "board/cells.h"
#include "shell/controls.h"

#include <QLabel>
#include <QWidget>

#include <array>
#include <map>
#include <span>

// The window holds the whole game. The cells' texts, colours, lock flags and visibility are
// the game state; the fields below are all the window keeps besides them.
//
// The controls and handlers keep their fixed, numbered names (Command1, Text1, Command1_Click,
// text1_Change ...); everything else uses ordinary Qt names.
class Form1 : public QWidget {
    Q_OBJECT

public:
    // Creates the window with its controls in their design state, wires their events and runs
    // Form_Load. The cells are hidden and hold the base pattern until the first new game.
    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    // The controls, in the order they stand in the window.
    rt::PictureButton *Command1;  // new game
    rt::PictureButton *Command8;  // check
    rt::TextBox *Text4;           // the clock
    rt::PictureButton *Command11; // info panel on / off
    QFrame *Frame1;
    rt::TextBox *Text3;           // the level, locked
    rt::CommandButton *Command9;  // level +
    rt::CommandButton *Command10; // level -
    std::map<short, QLabel *> label2; // element 1 only: "Szint :"
    std::array<rt::CommandButton *, 9> Command13; // the keypad, digit k + 1 on element k
    rt::PictureBox *Picture1;     // the board
    board::Cells Text1;           // the cells, inside Picture1
    rt::PictureBox *Picture2;     // the info panel, over the board
    QLabel *Label1;               // the credit text, inside Picture2
    rt::PictureButton *Command12; // donate, inside Picture2
    // Never shown: the grid operations the new game calls.
    rt::HiddenButton *Command2, *Command3, *Command4, *Command5, *Command7;
    rt::Timer *Timer2;            // the clock's one-second tick

    // Fields.
    std::array<QString, board::CellCount> basegrid; // the base pattern, captured at load
    qint16 selcell = 0;                              // the cell clicked last
    quint8 hours = 0;                                // the clock
    qint16 minutes = 0;
    qint16 seconds = 0;

    // Event handlers (fixed names).
    void Form_Load();
    void Form_Unload(int &Cancel);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command7_Click();
    void Command8_Click();
    void Command9_Click();
    void Command10_Click();
    void Command11_Click();
    void Command12_Click();
    void Command13_Click(qint16 Index);
    void text1_Change(qint16 Index);
    void text1_Click(qint16 Index);
    void text1_MouseDown(qint16 Index, rt::MouseButton Button, int Shift, int X, int Y);
    void Text1_KeyDown(qint16 Index, int KeyCode, int Shift);
    void Text1_KeyUp(qint16 Index, int KeyCode, int Shift);
    void Text1_DragDrop(qint16 Index, QWidget *Source, int X, int Y);
    void Text1_DragOver(qint16 Index, QWidget *Source, int X, int Y, int State);
    void Text3_Change();
    void Timer2_Timer();

    // Grid procedures (fixed names). Each takes its start index by reference and advances it
    // per pass; callers hand over a copy.
    void balratol(int &x);  // the columns of the stack starting at column x (0, 3, 6) one place left
    void letol(int &x);     // the rows of the band starting at cell x (0, 27, 54) one place up
    void kbalratol(int &x); // the stacks one place left; x = 0
    void kletol(int &x);    // the bands one place up; x = 0
    void animal11();        // hides the cells
    void animal22();        // reveals the cells from the last to the first
    void waiting();         // the reveal's pause after each cell

    // Cell `index` of the board, 0 <= index < 81.
    [[nodiscard]] rt::TextBox *cell(int index) const;

    // The most new games that run nested in each other's event pumps; a press of the
    // new-game button beyond that is ignored, so no amount of pressing exhausts the stack.
    static constexpr int MaxNestedDeals = 8;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // One pass of a rotation: the texts of the cells x + m + step move to x + m, those of
    // x + m + 2 step to x + m + step, and the saved texts of x + m to x + m + 2 step, for
    // each offset m of `members` in turn.
    void rotatePass(int x, std::span<const int> members, int step);

    void createControls();
    void setTabOrder();
    void wireEvents();

    // How many new games are running, nested in each other's event pumps.
    int m_dealsRunning = 0;
};
