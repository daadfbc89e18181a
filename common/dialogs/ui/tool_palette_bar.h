// CToolPaletteBar: a bar of tool buttons standing in a given number of
// columns (2 at first), with a border of 5 pixels on every side. A click on
// a button hands its command id to the owner. When the bar goes away it
// tells its owner where the window holding it stood, so that the owner can
// keep that place for the next time.
#pragma once

#include <QIcon>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QGridLayout;
class QToolButton;

namespace korvalen {

class CToolPaletteBar : public QWidget {
public:
    explicit CToolPaletteBar(QWidget* parent = nullptr);
    ~CToolPaletteBar() override;

    // Adds a button at the end of the palette; checkable buttons can show
    // the tool in use.
    QToolButton* AddButton(std::uint32_t id, const QIcon& icon, const QString& toolTip, bool checkable = true);
    QToolButton* Button(std::uint32_t id) const;
    int ButtonCount() const { return static_cast<int>(m_buttons.size()); }

    // Stands the buttons in n columns (below 1 counts as 1) and has the
    // window holding the bar lay itself out again.
    void SetColumns(int n);
    int Columns() const { return m_columns; }
    // The wrap flag of each button, as the last layout set them.
    const std::vector<bool>& Wraps() const { return m_wraps; }

    void SetCommandHandler(std::function<void(std::uint32_t)> handler) { m_command = std::move(handler); }
    // Told, as the bar is destroyed, the top-left corner of the window that
    // holds it.
    void SetPlaceRecorder(std::function<void(QPoint)> recorder) { m_recordPlace = std::move(recorder); }

private:
    struct Entry {
        std::uint32_t id;
        QToolButton* button;
    };
    void Relayout();

    QGridLayout* m_grid;
    std::vector<Entry> m_buttons;
    std::vector<bool> m_wraps;
    int m_columns;
    std::function<void(std::uint32_t)> m_command;
    std::function<void(QPoint)> m_recordPlace;
};

} // namespace korvalen
