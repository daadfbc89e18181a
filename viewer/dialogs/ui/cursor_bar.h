// The cursor control bar ("Cursor Control"): the content of a dock widget at
// the bottom of the main frame. Its buttons and position fields work on the
// program's active document through the rules of cursor_bar.h; the main
// frame refills it when the document's cursors change (Refill, ShowDrag).
#pragma once

#include "viewer/dialogs/cursor_bar.h"

#include <QWidget>

#include <map>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace graphdoc {
class ViewerProgram;
}

namespace viewerdlg {

class CCursorBar : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Cursor Control";

    CCursorBar(graphdoc::ViewerProgram& program, QWidget* parent = nullptr);

    // The values of the active document's controlled pair.
    void Refill();
    // A cursor being dragged with the mouse.
    void ShowDrag(int number, double x, double y);
    // A message in the accumulator, highlighted until the next mouse move
    // over a graph (ClearMessageMark).
    void ShowMessage(const QString& text);
    void ClearMessageMark();
    // The cursor the document is moving now (-1: none): its fields are
    // highlighted.
    void SetActiveCursor(int number);

    QString Accumulator() const;
    void SetAccumulator(const QString& text);
    // The control of that id (a QLineEdit, QLabel, QCheckBox or QPushButton).
    QWidget* Control(int id) const;
    // A button of the bar pressed (1164 to 1175), as a click does.
    void Press(int id);
    // The position typed into 1178 or 1179 is taken, as leaving the field does.
    void TakeField(int id);
    // The highlight colour of the accumulator and the controlled fields.
    static QColor HighlightColour() { return QColor(255, 208, 208); }

signals:
    void HelpRequested();

private:
    QWidget* MakeButton(int id, const char* text, bool check);
    QLineEdit* MakeField(int id, bool read_only);
    void Relabel();
    void Colour(int id, bool on);
    void ShowFields(const CursorBarFields& fields);
    void SelectCursors();

    graphdoc::ViewerProgram& program_;
    CursorBarLogic logic_;
    std::map<int, QWidget*> controls_;
    CursorBarFields shown_;
    int active_cursor_ = -1;
    bool message_mark_ = false;
};

} // namespace viewerdlg
