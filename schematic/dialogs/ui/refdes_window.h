// CRefDesWnd: the modeless "Re-Assign RefDes Numbers" window. While it is
// open every part clicked on the drawing takes the next number of its letter
// (AssignNext); a part type may be chosen, with numbering from 1 or from the
// first clicked part of that type. "Done" stores the window's place in the
// profile ("RefDesWnd") and closes it.
#pragma once

#include "schematic/dialogs/refdes_numbering.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QRadioButton;

namespace schematic {

class CRefDesWnd : public QDialog {
public:
    static constexpr int kType = 1655, kFromOne = 1656, kFromFirst = 1657, kDone = 2;

    // parts: null numbers the drawing's parts through its browser object.
    CRefDesWnd(CDravDrawing& drawing, QWidget* parent = nullptr, RefDesParts* parts = nullptr);
    ~CRefDesWnd() override;

    // The part under a click: its next number; returns 1.
    int AssignNext(CDravDrwgItem& item, CDravPage& page);
    ManualRenumbering& Rules() { return m_rules; }
    QWidget* Control(int id) const;
    // Called when "Done" closed the window (the drawing forgets it).
    std::function<void()> onDone;

public:
    void reject() override;

private:
    void OnTypeChanged();

    std::unique_ptr<RefDesParts> m_ownParts;
    ManualRenumbering m_rules;
    QComboBox* m_type;
    QRadioButton* m_fromOne;
    QRadioButton* m_fromFirst;
};

} // namespace schematic
