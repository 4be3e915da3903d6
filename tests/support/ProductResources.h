// The product executable's resources (dialog templates, the string table) loaded as data, for
// tests that build a page from the product's own template in the test process.
#pragma once

#include <windows.h>

#include "support/CompiledResources.h"
#include "ui/StringLoader.h"

namespace testsupport {

class ProductResources
{
public:
    ProductResources();
    ~ProductResources();
    ProductResources(const ProductResources&) = delete;
    ProductResources& operator=(const ProductResources&) = delete;

    HMODULE module;
    StringLoader strings;
};

// One instance per test process, loaded at first use.
ProductResources& Resources();
// The product's file loaded as data (its templates, strings and pictures), or null.
inline HMODULE ProductModule() { return Resources().module; }

}  // namespace testsupport
