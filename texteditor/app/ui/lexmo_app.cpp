#include "texteditor/app/ui/lexmo_app.h"

#include "common/single_instance.h"
#include "platform/automation_bus.h"

#include <QApplication>
#include <QFontDatabase>
#include <QTimer>

#include <cstdio>
#include <filesystem>

namespace texteditor {

namespace {

QFont DefaultEditorFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    return font;
}

} // namespace

std::vector<std::string> HandedOverArguments(const LexmoCommandLine& line)
{
    std::vector<std::string> arguments;
    if (line.line) {
        arguments.push_back("-line");
        arguments.push_back(std::to_string(*line.line));
    }
    for (const std::string& file : line.files) {
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
        arguments.push_back(ec ? file : absolute.lexically_normal().string());
    }
    return arguments;
}

CLexmoApp::CLexmoApp()
{
    shared_.defaultFont = DefaultEditorFont();
}

CLexmoApp::~CLexmoApp()
{
    ExitInstance();
}

bool CLexmoApp::ClaimSingleInstance(const LexmoCommandLine& line, std::optional<int>& exitCode)
{
    instance_ = std::make_shared<korvalen::CInstanceObject>(
        [this](const std::vector<std::string>& arguments) {
            const LexmoCommandLine handed = ParseLexmoCommandLine(arguments);
            if (!handed.error.empty())
                return false;
            // Runs after the call has answered, so that the caller is free.
            QTimer::singleShot(0, QApplication::instance(), [this, handed] {
                frame_->BringToFront();
                OpenFromCommandLine(handed);
            });
            return true;
        },
        [this] {
            std::vector<std::string> titles;
            for (CChildFrame* child : frame_->Children())
                titles.push_back(child->Title());
            return titles;
        });
    std::string error;
    switch (korvalen::ClaimSingleInstance(kLexmoInstanceProgId, instance_, HandedOverArguments(line), &error)) {
    case korvalen::InstanceClaim::Registered: registered_.push_back(kLexmoInstanceProgId); return true;
    case korvalen::InstanceClaim::RunAlone: instance_.reset(); return true;
    case korvalen::InstanceClaim::HandedOver:
        instance_.reset();
        exitCode = kLexmoExitOk;
        return false;
    case korvalen::InstanceClaim::Failed: break;
    }
    instance_.reset();
    std::fprintf(stderr, "Lexmo5: the running editor did not take the command line: %s\n", error.c_str());
    exitCode = kLexmoExitStartFailed;
    return false;
}

void CLexmoApp::RegisterServices()
{
    // The mailbox link to the launcher and the "Lexmo5.Document" object are
    // hosted here; they reach the windows through Frame() (DocumentOpener).
}

std::optional<int> CLexmoApp::InitInstance(const LexmoCommandLine& line)
{
    std::optional<int> exitCode;
    frame_ = std::make_unique<CMainFrame>(shared_);
    if (!ClaimSingleInstance(line, exitCode))
        return exitCode;
    RegisterServices();
    frame_->ApplyPreferences(LoadLexmoPreferences());
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, frame_.get(), [this] {
        if (!SaveLexmoPreferences(frame_->CurrentPreferences()))
            std::fprintf(stderr, "Lexmo5: the preferences could not be saved\n");
    });
    if (line.automation) {
        // No window until a client asks; the editor ends when its last
        // client lets go while no window shows.
        if (instance_)
            platform::setLastClientReleaseHandler(instance_, [this] {
                if (!frame_->isVisible())
                    QTimer::singleShot(0, QApplication::instance(), [] { QApplication::quit(); });
            });
        return std::nullopt;
    }
    OpenFromCommandLine(line);
    if (frame_->Children().empty())
        frame_->NewDocument();
    frame_->show();
    return std::nullopt;
}

void CLexmoApp::OpenFromCommandLine(const LexmoCommandLine& line)
{
    bool first = true;
    for (const std::string& file : line.files) {
        if (first && line.line)
            frame_->OpenAtLine(file, *line.line);
        else
            frame_->OpenDocumentFile(file);
        first = false;
    }
}

void CLexmoApp::ExitInstance()
{
    for (const std::string& progId : registered_)
        platform::revokeActiveObject(progId);
    registered_.clear();
    instance_.reset();
}

} // namespace texteditor
