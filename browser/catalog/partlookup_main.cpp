/*
 * Passes the arguments after the program name to RunPartLookup.
 */
#include "browser/catalog/partlookup.h"

#include <iostream>

int main(int argc, char** argv)
{
    return browser::catalog::RunPartLookup(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
