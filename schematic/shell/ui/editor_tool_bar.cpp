/*
 * Builds the editor's main tool bar inside a dockable host and keeps its buttons, layout and
 * customize groups in step. CreateEditorToolBar wires up pictures, texts and orientation, then
 * leaves the bitmap buttons, layout and groups to RegisterBitmapButtons, which can be called again
 * when the bitmaps change. The Customize dialog works on the bar and groups left by that last
 * call.
 */
#include "schematic/shell/ui/editor_tool_bar.h"

#include "common/dialogs/ui/customize_dialog.h"
#include "schematic/shell/ui/editor_glyphs.h"

namespace schematic {

QPixmap EditorStripGlyph(const QWidget& widget, int strip, int image, QSize size)
{
    return korvalen::StripGlyph(widget, EditorGlyphTable(), strip, image, size);
}

EditorToolBar CreateEditorToolBar(QMainWindow& frame, const std::string& profile, const BitmapButtonList& bitmaps,
                                  const std::string& installRoot)
{
    EditorToolBar made;
    made.host = new QToolBar(QStringLiteral("Toolbar"), &frame);
    made.host->setObjectName(QStringLiteral("ToolBar%1").arg(kEditorToolBarId));
    made.bar = new korvalen::CCustomToolBar(profile, kEditorToolBarId, made.host);
    korvalen::CCustomToolBar* bar = made.bar;
    // The lambdas capture the bar pointer and not made, which is a local that is returned by
    // value.
    bar->SetGlyphSource([bar](int strip, int image, QSize size) { return EditorStripGlyph(*bar, strip, image, size); });
    bar->model().SetCommandTexts(EditorToolBarText);
    made.host->addWidget(bar);
    QObject::connect(made.host, &QToolBar::orientationChanged, bar,
                     [bar](Qt::Orientation o) { bar->SetHorizontal(o == Qt::Horizontal); });
    frame.addToolBar(Qt::TopToolBarArea, made.host);
    RegisterBitmapButtons(made, bitmaps, installRoot, false);
    return made;
}

void RegisterBitmapButtons(EditorToolBar& toolBar, const BitmapButtonList& bitmaps, const std::string& installRoot,
                           bool reset)
{
    korvalen::CCustomToolBar& bar = *toolBar.bar;
    bar.SetFileBitmaps(bitmaps.paths, bitmaps.descriptions, bitmaps.ids, installRoot);
    if (reset)
        bar.model().SetRecords({}); // the list boxes go, announced, and come back with the layout
    bar.Relayout();
    // The layout is loaded after the file bitmaps are set, so the buttons it names are already
    // known to the bar.
    bar.LoadState(EditorDefaultToolBar());
    toolBar.groups = EditorToolBarGroups(bitmaps);
}

void RunEditorCustomizeDialog(EditorToolBar& toolBar, QWidget* parent)
{
    // A null parent falls back to the bar itself.
    korvalen::CCustomizeToolBarDlg dialog(*toolBar.bar, toolBar.groups, parent ? parent : toolBar.bar);
    dialog.exec();
}

} // namespace schematic
