// CBorderDlg: "Border and Title Block". Edits the page border (shown or not,
// coordinate marks, distance from the page edge in inches or cm, line width
// in points) and chooses a title block: a symbol of a symbol library, kept
// in the editor's preference "TitleBlock" as "library /name", that can be
// placed on the opening view's current page as an art item in the lower
// right corner inside the border. The numbers and the checks are those of
// border_zones.h.
//
// The caller sets the unit (SetUnits) and loads the drawing's border record
// (LoadBorderRecord) before DoModal and, after IDOK, reads the results back
// in 0.01 mm with the getters.
#pragma once

#include "schematic/view/border_zones.h"
#include "symbols/qe_ole_storage.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace schematic {

class CDravDrawing;
class CDravView;

class CBorderDlg : public QDialog {
public:
    static constexpr int IDOK = 1, IDCANCEL = 2;
    // Control ids, as the dialog's controls are named.
    static constexpr int kInches = 1366, kCentimetres = 1367, kDistance = 1369, kLineWidth = 1370;
    static constexpr int kShowCoordinates = 1619, kShowBorder = 1364, kTitleBlock = 1336;
    static constexpr int kBrowse = 1640, kPlaceOnDrawing = 1644;
    // Most folders the library dialog's recent list keeps.
    static constexpr int kMostTitlePaths = 25;

    // drawing and view: where "Place on Drawing" puts the title block (the
    // view's current page); without them nothing is placed.
    CBorderDlg(CDravDrawing* drawing, CDravView* view, QWidget* parent = nullptr);

    // 0 inches, anything else cm.
    void SetUnits(int units);
    // Call after SetUnits.
    void LoadBorderRecord(const BorderRecord& record);
    int DoModal();

    int GetUnits() const { return m_units; }
    bool GetShowBorder() const { return m_showBorder; }
    bool GetShowCoordinates() const { return m_showCoordinates; }
    std::int32_t GetLineWidth() const; // 0.01 mm
    std::int32_t GetDistance() const;  // 0.01 mm
    const std::string& TitleBlock() const { return m_titleBlock; }

    // Where "Browse..." starts when the recent list has no folder: the folder
    // of "symlib.sym".
    void SetSymlibFolder(std::string folder) { m_symlibFolder = std::move(folder); }
    // Picks the library file; the default runs the suite's file dialog.
    using LibraryChooser = std::function<std::optional<std::string>()>;
    void SetLibraryChooser(LibraryChooser chooser) { m_chooseLibrary = std::move(chooser); }
    // Asks for the symbol of the library; the default asks in the stream
    // name dialog.
    void SetStreamNamePrompt(CQeOleStorage::StreamNamePrompt prompt) { m_askSymbol = std::move(prompt); }

    void OnBrowse();
    void OnPlaceOnDrawing();
    // OK: the controls' values checked; refused values keep the dialog open.
    void accept() override;

    QWidget* Control(int id) const;

private:
    BorderUnits Units() const { return m_units == 0 ? BorderUnits::Inches : BorderUnits::Centimetres; }
    // Members into the controls, and the controls into the members (false
    // after a refusal, with the message shown and the field focused).
    void WriteControls();
    bool ReadControls();
    void OnUnits(int units);
    void EnableBorderFields();
    std::optional<std::string> ChooseLibrary();
    // Refuses a field: the message, then the focus on the field.
    bool Refuse(QLineEdit* field, const std::string& text, const std::string& caption, std::uint32_t style);

    CDravDrawing* m_drawing;
    CDravView* m_view;
    int m_units = -1;
    double m_distance = 0;
    std::int32_t m_linePoints = 0;
    bool m_showBorder = false;
    bool m_showCoordinates = false;
    std::string m_titleBlock;
    std::string m_symlibFolder;
    LibraryChooser m_chooseLibrary;
    CQeOleStorage::StreamNamePrompt m_askSymbol;

    QRadioButton* m_inches;
    QRadioButton* m_centimetres;
    QLineEdit* m_distanceEdit;
    QLineEdit* m_lineWidthEdit;
    QCheckBox* m_coordinatesBox;
    QCheckBox* m_borderBox;
    QLineEdit* m_titleBlockEdit;
    QPushButton* m_browse;
    QPushButton* m_place;
};

} // namespace schematic
