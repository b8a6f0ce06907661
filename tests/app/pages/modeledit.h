#pragma once
// A test's own model for the pages: the model they follow with `edit` applied.
#include "app/pages/pagescontroller.h"

#include <utility>

template <typename Edit> void EditModel(PagesController &pages, Edit edit)
{
    VERSION model = pages.version();
    edit(model);
    pages.UseModel(std::move(model));
}
