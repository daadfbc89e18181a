// The dialog validators built on the engineering-number parser. They act
// only while the exchange saves and validates, and fail it (the dialog stays
// open on the last prepared control) on refusal.
#pragma once

#include <string>

namespace platform {
class DataExchange;
}

void DDV_EngNumber(platform::DataExchange& dx, const std::string& text);
void DDV_SignedInteger(platform::DataExchange& dx, const std::string& text);
void DDV_NonZero(platform::DataExchange& dx, double value, const std::string& quantityName);
void DDV_ComplexNumber(platform::DataExchange& dx, const std::string& text);
