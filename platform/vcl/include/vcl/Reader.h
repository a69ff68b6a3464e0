// Reads a window resource: the text form of a component tree (class, name, properties,
// events, children) into a root component and the components it owns.
//
//   object frmExample: TfrmExample
//     Caption = 'Example'          strings in single quotes ('' for a quote), #231 for a byte
//     Font.Style = [fsBold]        nested properties after a dot, sets in brackets
//     OnKeyPress = FormKeyPress    events name a handler of the root's class
//     object lblName: TLabel       children: created, owned by the root, stored in its field
//       Left = 8
//     end
//   end
//
// Every miss is an EReadError of the form "RESOURCE:LINE:COLUMN: what is wrong 'token'".
#pragma once

#include <string_view>

#include "vcl/Classes.h"

namespace Vcl {

// Reads the text into root, which must be of the class the text's outer object names.
void ReadComponentText(TComponent& root, std::string_view text, std::string_view resourceName);

// Finds the RCDATA resource of that name in the loaded modules and reads it into root.
void ReadComponentResource(TComponent& root, std::string_view resourceName);

}  // namespace Vcl
