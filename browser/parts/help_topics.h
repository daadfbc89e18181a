// The help files the browser's windows open and the topic numbers they ask
// for. The windows name their topics from here, and a test checks that the
// shipped help page holds an anchor for every number of kHelpTopics, so a
// new number goes into this list and into the page together.
#pragma once

#include "browser/parts/part_type_codes.h"

#include <array>
#include <string_view>

namespace browser::help {

// The help files as the windows name them, below the install directory; the
// pages themselves are HTML files of the same name (help_location.h).
// The help folder below the install directory: a model library's "*help"
// line names a file in it.
inline constexpr std::string_view kHelpFolder = "Help\\";
inline constexpr std::string_view kBrowserHelpFile = "Help\\Lexmo5.chm";
inline constexpr std::string_view kSyntaxHelpFile = "Help\\QeSyntax.chm";

// The waveform pages of the "Transient Generators" sheet.
inline constexpr int kExpPage = 33;
inline constexpr int kPulsePage = 34;
inline constexpr int kPwlPage = 35;
inline constexpr int kSinPage = 36;
inline constexpr int kSffmPage = 37;
inline constexpr int kFilePage = 114;

// A dialog's topic is its template id above this base.
inline constexpr int kDialogBase = 0x20000;
inline constexpr int kLabelPage = kDialogBase + 129;
inline constexpr int kSourceLabelPage = kDialogBase + 148;
inline constexpr int kPartModelPage = kDialogBase + 300;
inline constexpr int kTolerancePage = kDialogBase + 132;
inline constexpr int kPartBrowserDialog = kDialogBase + 107;
inline constexpr int kNetListEditorDialog = kDialogBase + 157;
inline constexpr int kUpdateCacheDialog = kDialogBase + 233;
inline constexpr int kExportDialog = kDialogBase + 229;

struct Topic {
    int number;
    std::string_view title;
};

// Every topic a window asks for: the pages and dialogs above, then a part's
// own help, numbered by its part type code (Part::partTypeCode).
inline constexpr std::array kHelpTopics{
    Topic{kExpPage, "EXP waveform page"},
    Topic{kPulsePage, "PULSE waveform page"},
    Topic{kPwlPage, "PWL waveform page"},
    Topic{kSinPage, "SIN waveform page"},
    Topic{kSffmPage, "SFFM waveform page"},
    Topic{kFilePage, "File waveform page"},
    Topic{kLabelPage, "Label page"},
    Topic{kSourceLabelPage, "Label page of a source"},
    Topic{kPartModelPage, "Part / Model page"},
    Topic{kTolerancePage, "Tolerance/Sweep/Optimize page"},
    Topic{kPartBrowserDialog, "Part Browser"},
    Topic{kNetListEditorDialog, "Net List Editor"},
    Topic{kUpdateCacheDialog, "Update Cache"},
    Topic{kExportDialog, "Export"},
    Topic{parttype::Resistor, "Resistor"},
    Topic{parttype::Capacitor, "Capacitor"},
    Topic{parttype::CurrentSource, "Current source"},
    Topic{parttype::Inductor, "Inductor"},
    Topic{parttype::MutualInductance, "Mutual inductance"},
    Topic{parttype::IdealLine, "Ideal transmission line"},
    Topic{parttype::Vcvs, "Voltage controlled voltage source"},
    Topic{parttype::Cccs, "Current controlled current source"},
    Topic{parttype::Ccvs, "Current controlled voltage source"},
    Topic{parttype::Vccs, "Voltage controlled current source"},
    Topic{parttype::Diode, "Diode"},
    Topic{parttype::Bjt, "Bipolar transistor"},
    Topic{parttype::Jfet, "JFET"},
    Topic{parttype::Mesfet, "MESFET"},
    Topic{parttype::Mosfet, "MOSFET"},
    Topic{parttype::Subcircuit, "Subcircuit and sub-assembly"},
    Topic{parttype::LossyLine, "Lossy transmission line"},
    Topic{parttype::RcLine, "Lumped RC line"},
    Topic{parttype::Behavioral, "Behavioral source"},
    Topic{parttype::VoltageSwitch, "Voltage controlled switch"},
    Topic{parttype::CurrentSwitch, "Current controlled switch"},
    Topic{parttype::VoltageSource, "Voltage source"},
    Topic{parttype::TestPoint, "Test point"},
};

// The topics of the SPICE syntax help the document asks for by name.
inline constexpr std::array<std::string_view, 4> kSyntaxTopics{"Subcircuit_Help", "Code_Model_Listings",
                                                               "Code_Model_Listing", "Model_Statement"};

} // namespace browser::help
