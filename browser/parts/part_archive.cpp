// The body of a part in the drawing's browser stream.
#include "browser/parts/owned_objects.h"
#include "browser/parts/part.h"
#include "browser/parts/stream_pass.h"
#include "browser/parts/test_point.h"
#include "symbols/versioned_archive.h"

namespace browser {

namespace {

// Moves one part's saved state between memory and the browser stream, with the same statements
// running for storing and loading. The stream position alone identifies a field, so the order of
// the calls is the file format. Storing first adjusts the part itself, and loading ends by
// rebuilding paths and checking a row index. WritePartObject wraps the write of a whole part and
// can make a test point go out under a different class for that one write.
void SerializeList(platform::Archive& ar, ValueList& list, std::size_t textsPerKey)
{
    platform::serializeDWordArray(ar, list.keys);
    platform::serializeStringArray(ar, list.texts);
    // With textsPerKey 2, three keys need exactly six texts; any other count ends the load here,
    // before later code can pair keys with texts.
    if (ar.isLoading() && list.texts.size() != list.keys.size() * textsPerKey)
        throw platform::ArchiveError(platform::ArchiveCause::Generic,
                                     "part value list with unequal key and text counts");
}

} // namespace

void Part::serialize(platform::Archive& ar)
{
    const BrowserStreamPass& pass = BrowserStreamPassOf(ar);
    const std::int32_t V = pass.dataVersion;
    (void)ar.objectSchema();
    if (ar.isStoring()) {
        // A deleted part gives up its model use once: setting modelIndex to -1 keeps a second
        // store from lowering useCount again, and the -1 is what gets written below.
        if (deletedState != 0 && modelIndex >= 0 && pass.documentData) {
            if (Model* model = GetModel())
                --model->useCount;
            modelIndex = -1;
        }
        const std::string& installRoot = GetInstallDir();
        // This edits the members themselves, so after a store the part holds the "..\" form of
        // both paths.
        MakeInstallRelative(libraryPath, installRoot);
        MakeInstallRelative(symbolPath, installRoot);
    }
    platform::serializeDWordArray(ar, labelKeys);
    SerializeList(ar, instanceValues, 1);
    SerializeList(ar, carried.listAfterInstanceValues, 1);
    SerializeList(ar, instanceTolerances, 2);
    SerializeList(ar, modelTolerances, 2);
    // Every part owns its failure records, so no record is ever written for
    // two parts (nor entered in the object map).
    SerializeOwnedArray(ar, failures);
    SerializeList(ar, instanceSweeps, 2);
    SerializeList(ar, modelSweeps, 2);
    SerializeList(ar, carried.firstListAfterSweeps, 1);
    SerializeList(ar, carried.secondListAfterSweeps, 1);
    platform::serializeStringArray(ar, carried.textsAfterSweeps);
    platform::serializeValue(ar, name);
    platform::serializeValue(ar, partNumber);
    platform::serializeValue(ar, label);
    platform::serializeValue(ar, labelComment);
    platform::serializeValue(ar, libraryPath);
    platform::serializeValue(ar, symbolPath);
    platform::serializeValue(ar, labelMode);
    platform::serializeValue(ar, partTypeCode);
    platform::serializeValue(ar, modelIndex);
    platform::serializeValue(ar, classVariant);
    // Going through signed char gives the same number whether plain char is signed or not: 'R' is
    // stored as 82, byte 0xE9 as -23.
    std::int32_t storedLetter = static_cast<std::int32_t>(static_cast<signed char>(letter));
    platform::serializeValue(ar, storedLetter);
    if (ar.isLoading())
        letter = static_cast<char>(storedLetter);
    platform::serializeValue(ar, symbolVariant);
    platform::serializeValue(ar, healthy);
    platform::serializeValue(ar, partId);
    platform::serializeValue(ar, deletedState);
    platform::serializeValue(ar, refDes);
    platform::serializeValue(ar, refNumber);
    platform::serializeValue(ar, carried.integerAfterRefNumber);
    platform::serializeValue(ar, sheetTitle);
    platform::serializeValue(ar, classCaption);
    platform::serializeValue(ar, modelNameRow);
    if (ar.isStoring()) {
        ar << instanceRowCount;
    } else {
        // The stored count is read only to keep the stream in step; the part keeps the
        // instanceRowCount it already had.
        std::int32_t skipped = 0;
        ar >> skipped;
    }
    platform::serializeValue(ar, drawingUseCount);
    if (ar.isStoring()) {
        ar << faultsOn;
    } else {
        // Whatever was stored, a loaded part starts with faultsOn at 1.
        std::int32_t skipped = 0;
        ar >> skipped;
        faultsOn = 1;
    }
    platform::serializeValue(ar, tolerancesOn);
    platform::serializeValue(ar, sweepsOn);
    // At data version 23 or below these two fields are neither written nor read, so a loading part
    // keeps its present values. A version 10 stream still has the three indices below, which need
    // only a version above 1.
    if (V > 23) {
        platform::serializeValue(ar, optimizeOn);
        platform::serializeDWordArray(ar, runExemptKeys);
    }
    platform::serializeValue(ar, modelTypeText);
    if (V > 1) {
        platform::serializeValue(ar, packageIndex);
        platform::serializeValue(ar, instanceIndex);
        platform::serializeValue(ar, gateIndex);
    }
    if (ar.isLoading()) {
        libraryPath = ResolveInstallRelativePath(libraryPath);
        symbolPath = ResolveInstallRelativePath(symbolPath);
        // The model-name row indexes the class's own table.
        if (GetInstanceTable() && (modelNameRow < 0 || modelNameRow > instanceRowCount))
            throw platform::ArchiveError(platform::ArchiveCause::Generic, "part with a bad model-name row");
    }
}

void WritePartObject(platform::Archive& ar, Part& part)
{
    // The archive's own version wins; the document's is asked only when that one is negative.
    std::int32_t version = symbols::archiveVersion(ar);
    if (version < 0 && part.document)
        version = part.document->drawingFileVersion();
    const platform::RuntimeClass* storedAs = part.GetStaticRow(version);
    auto* probe = dynamic_cast<yixTestPoint*>(&part);
    // The part list alone writes its parts: no map entry is needed.
    if (!storedAs || !probe) {
        ar.writeUniqueObject(&part);
        return;
    }
    // The destructor clears storedAs even when the write throws, so the setting never outlasts
    // this call.
    struct Restore {
        yixTestPoint& point;
        ~Restore() { point.storedAs = nullptr; }
    } restore{*probe};
    probe->storedAs = storedAs;
    ar.writeUniqueObject(&part);
}

} // namespace browser
