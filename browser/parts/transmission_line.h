// Transmission lines: the lossless line (T), the lossy line with its LTRA
// model (O) and the uniformly distributed RC line with its URC model (U).
// TransmissionLines is their common base and reads their element lines.
#pragma once

#include "browser/parts/part.h"
#include "browser/parts/table_part.h"

namespace browser {

class TransmissionLines : public Part {
    KORVALEN_DECLARE_SERIAL(TransmissionLines)
public:
    TransmissionLines() = default;
    void serialize(platform::Archive& ar) override;
    void ParseInstanceLine(const std::string& statement, int count, std::string& modelText) override;
};

class tLine : public TransmissionLines {
    KORVALEN_DECLARE_SERIAL(tLine)
public:
    tLine();
    void serialize(platform::Archive& ar) override;
    const PartPropertyEntry* GetInstanceTable() const override;
    const PartPropertyEntry* GetModelTable() const override;
    SharedKeyList ClassKeyList() const override;
    void GetNetlistText(std::string& out, int runIndex) override;
    static const PartPropertyEntry kInstanceTable[];
};

class oLossyLine : public TablePart<oLossyLine, TransmissionLines> {
    KORVALEN_DECLARE_SERIAL(oLossyLine)
public:
    oLossyLine();
    static const PartPropertyEntry kInstanceTable[];
    static const PartPropertyEntry kModelTable[];
};

class uRCline : public TablePart<uRCline, TransmissionLines> {
    KORVALEN_DECLARE_SERIAL(uRCline)
public:
    uRCline();
    static const PartPropertyEntry kInstanceTable[];
    static const PartPropertyEntry kModelTable[];
};

} // namespace browser
