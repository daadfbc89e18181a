// The entry of the DSP analysis library (see dsp_analysis.h): the reduced
// matrix of the circuit, as the code generator reads it from the listing.
#include "browser/dspcode/dsp_network.h"
#include "engine/dsp_analysis.h"

#include <exception>

extern "C" __attribute__((visibility("default"))) bool tessaly4_dsp_section(const std::string* circuit,
                                                                            std::string* section, std::string* message)
{
    if (circuit == nullptr || section == nullptr || message == nullptr)
        return false;
    try {
        const browser::dspcode::NetworkMatrix built = browser::dspcode::BuildReducedMatrix(*circuit);
        if (!built.ok) {
            *message = built.message;
            return false;
        }
        *section = browser::dspcode::FormatReducedMatrix(built.matrix);
        return true;
    } catch (const std::exception& e) {
        *message = e.what();
        return false;
    }
}
