#pragma once

#include <vector>

namespace res {

enum class ControlKind {
    Text,     // static text
    Picture,  // static picture showing a bitmap resource over its rectangle
    Tab,      // tab control
    Edit,     // one-line edit
    DropList, // drop-down list, not editable
    Button,   // push button
    Check,    // check box
    Radio,    // radio button; the radios of one dialog form one group
    List,     // report list with check boxes
    Icon,     // static icon showing an icon resource
};

// Style bits of a control.
enum ControlStyle : unsigned {
    kVisible = 1u << 0,
    kNotify = 1u << 1,     // reports clicks
    kAlignRight = 1u << 2,
    kAlignCenter = 1u << 3,
    kDigitsOnly = 1u << 4, // an edit that takes digits only
    kDefault = 1u << 5,    // the default push button
};

struct ControlTemplate {
    int id;           // kNoId for a control no code refers to
    ControlKind kind;
    int x, y, w, h;   // dialog units
    const char* text; // caption; for a picture the name read to screen readers
    unsigned style;
    int image = 0;    // picture resource of a Picture or Icon
    // What screen readers call an edit, list or tab control that no text
    // before it names; by default the last static text before it.
    const char* name = nullptr;
};

struct DialogTemplate {
    int id;
    int width, height; // dialog units
    const char* title;
    const char* fontFace;
    int fontPoints;
    std::vector<ControlTemplate> controls;
};

// The template with this id; every id of resource_ids.h has one.
const DialogTemplate& FindTemplate(int id);

} // namespace res
