#include "support/ProductResources.h"

#include "support/WineApp.h"

namespace testsupport {

ProductResources::ProductResources()
    : module(LoadLibraryExW(ProductExePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)),
      strings(module, LANGUAGE_MODE_USER_DEFAULT)
{
}

ProductResources::~ProductResources()
{
    if (module)
        FreeLibrary(module);
}

ProductResources& Resources()
{
    static ProductResources resources;
    return resources;
}

}  // namespace testsupport
