// The page view's DSP streaming: the two commands, the timer that runs the
// stream's steps (paused while a print preview is open) and the labels'
// preferences dialog. The stream itself is dsp_stream.h's.
#include "schematic/view/ui/drav_page_view.h"

#include "schematic/dialogs/ui/dsp_label_dialog.h"
#include "schematic/document/cross_probe.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/view/view_timers.h"

namespace schematic {

namespace {
// Streams DSP values into the labels by stepping m_dspStream from a timer. JoinDspStreaming has to
// run first, as it connects the timer's ticks and the preview's pause. Stream and timer stop
// separately: a preview halts only the timer, and m_dspSuspended remembers that it did.
constexpr int kStreamDspValues = 33186;
constexpr int kDspLabelPrefs = 33187;
} // namespace

void CDravPageView::JoinDspStreaming()
{
    QObject::connect(&m_dspTimer, &QTimer::timeout, this, [this] { UpdateDspLabels(); });
    onPrintPreviewOpen = [this](bool open) { PauseDspStreaming(open); };
}

bool CDravPageView::HandlesDspCommand(int id)
{
    return id == kStreamDspValues || id == kDspLabelPrefs;
}

CommandState CDravPageView::UpdateDspCommand(int id) const
{
    if (id == kDspLabelPrefs)
        return {true, false};
    // Label positions are remembered by the drawing's name, known once a
    // drawing was read or written.
    return {!m_drawing.App().Paths().Base().empty(), DspStreaming()};
}

void CDravPageView::OnDspCommand(int id)
{
    if (id == kDspLabelPrefs) {
        OnDspLabelPrefs();
        return;
    }
    // Tested before the enabled state, so a running stream can be stopped even if the drawing has
    // no name.
    if (DspStreaming())
        StopDspStreaming();
    else if (UpdateDspCommand(id).enabled)
        StartDspStreaming();
}

DspValueSource& CDravPageView::DspSource()
{
    // A source set from outside wins; otherwise the viewer's is created on first use and kept.
    if (m_dspSource)
        return *m_dspSource;
    if (!m_viewerDsp)
        m_viewerDsp = std::make_unique<ViewerDspSource>(Partners());
    return *m_viewerDsp;
}

void CDravPageView::StartDspTimer()
{
    m_dspTimer.start(ViewTimerPeriod(kDspTimerId, m_drawing.App().Dsp().refreshRate));
}

void CDravPageView::StartDspStreaming()
{
    if (!m_dspStream.Start(DspSource()))
        return;
    StartDspTimer();
    for (CDravView* view : m_drawing.Views())
        view->InvalidateAll();
}

bool CDravPageView::StopDspStreaming()
{
    // Timer and pause mark are cleared even without a stream, so closing a preview later cannot
    // restart the ticks.
    m_dspTimer.stop();
    m_dspSuspended = false;
    if (!DspStreaming())
        return false;
    m_dspStream.Stop();
    return true;
}

void CDravPageView::UpdateDspLabels()
{
    // A failed step ends the ticks but does not call Stop on the stream.
    if (DspStreaming() && !m_dspStream.Step(DspSource()))
        m_dspTimer.stop();
}

void CDravPageView::PauseDspStreaming(bool preview)
{
    // Only a running timer is marked as suspended, so closing the preview does not start one that
    // was already idle.
    if (preview && m_dspTimer.isActive()) {
        m_dspTimer.stop();
        m_dspSuspended = true;
    } else if (!preview && m_dspSuspended) {
        m_dspSuspended = false;
        if (DspStreaming())
            StartDspTimer();
    }
}

void CDravPageView::OnDspLabelPrefs()
{
    DspSettings& settings = m_drawing.App().Dsp();
    LoadDspSettingsOnce(settings);
    CDspLabelPrefsDlg dialog(DialogPrefsOf(PreferencesOf(settings)), this);
    const int answer = runDspLabelPrefs ? runDspLabelPrefs(dialog) : dialog.DoModal();
    if (answer != CDspLabelPrefsDlg::IDOK)
        return;
    // The settings are applied first, whether or not the timer runs. Restarting an active timer
    // puts a new refresh rate into effect at once.
    if (ApplyDialogPrefs(dialog.Prefs(), settings) && m_dspTimer.isActive())
        StartDspTimer();
    m_dspStream.ForgetLabelLayouts();
    for (CDravView* view : m_drawing.Views())
        view->InvalidateAll();
    InvalidateAll();
}

} // namespace schematic
