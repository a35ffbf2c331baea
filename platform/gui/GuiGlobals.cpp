/*
 * Lists the GUI layer's global variables in two constant tables, one of plain values (captions,
 * hints, image indices, switches) and one of objects, and passes these tables to the shared
 * helpers that start, free and list them. Creation starts the values before it makes the objects,
 * and freeing runs the other way round, so the values are in place for as long as the objects
 * exist. A further global of this layer needs one line in the matching table; the three functions
 * at the end then cover it without a change.
 */
#include "GuiGlobals.h"

#include "ActionManager.h"
#include "CursorUtils.h"
#include "LanguageClas.h"
#include "MenuManager.h"
#include "ShortCutUtils.h"

namespace {

// The variable's address is a template argument, not a function argument, because the function
// below must work without captures: with Index known at compile time, each variable gets a
// function of its own.
template <int* Index>
constexpr TProgramValue imageIndex(const char* Name) {
  // The unary plus turns the lambda into a plain function pointer, which can be stored in a
  // constexpr table. It sets the index to -1 and not 0, since 0 is a valid position in an image
  // list.
  return programglobals::Value<Index>(
      Name, +[] { *Index = -1; });
}
// Takes address and name from the same word, so the two cannot drift apart: iiNew becomes
// imageIndex<&iiNew>("iiNew").
#define VELMORA_IMAGE_SETTING(Global) imageIndex<&Global>(#Global)

// The standard captions and hints start empty; the shortcut texts get their values.
constexpr TProgramValue Values[] = {
    VELMORA_VALUE(
        ShortCutTexts, +[] { SetShortCutTexts(); }),
    VELMORA_VALUE(capNew),
    VELMORA_VALUE(hintNew),
    VELMORA_VALUE(capEdit),
    VELMORA_VALUE(hintEdit),
    VELMORA_VALUE(capDelete),
    VELMORA_VALUE(hintDelete),
    VELMORA_VALUE(capTake),
    VELMORA_VALUE(hintTake),
    VELMORA_VALUE(capClose),
    VELMORA_VALUE(hintClose),
    VELMORA_VALUE(capOk),
    VELMORA_VALUE(hintOk),
    VELMORA_VALUE(capCancel),
    VELMORA_VALUE(hintCancel),
    VELMORA_VALUE(capSave),
    VELMORA_VALUE(hintSave),
    VELMORA_VALUE(capSaveAs),
    VELMORA_VALUE(hintSaveAs),
    VELMORA_VALUE(capRefresh),
    VELMORA_VALUE(hintRefresh),
    VELMORA_VALUE(capOptions),
    VELMORA_VALUE(hintOptions),
    VELMORA_VALUE(capCopy),
    VELMORA_VALUE(hintCopy),
    VELMORA_VALUE(capPaste),
    VELMORA_VALUE(hintPaste),
    VELMORA_VALUE(capDuplizieren),
    VELMORA_VALUE(hintDuplizieren),
    VELMORA_VALUE(capVertikaleAufteilung),
    VELMORA_VALUE(hintVertikaleAufteilung),
    VELMORA_VALUE(capHorizontaleAufteilung),
    VELMORA_VALUE(hintHorizontaleAufteilung),
    VELMORA_VALUE(capCascade),
    VELMORA_VALUE(hintCascade),
    VELMORA_VALUE(capOpen),
    VELMORA_VALUE(hintOpen),
    VELMORA_VALUE(capImport),
    VELMORA_VALUE(hintImport),
    VELMORA_VALUE(capExport),
    VELMORA_VALUE(hintExport),
    VELMORA_VALUE(capPrint),
    VELMORA_VALUE(hintPrint),
    VELMORA_VALUE(capPrintReport),
    VELMORA_VALUE(hintPrintReport),
    VELMORA_VALUE(capColor),
    VELMORA_VALUE(hintColor),
    VELMORA_VALUE(capMarked),
    VELMORA_VALUE(hintMarked),
    VELMORA_VALUE(capBackground),
    VELMORA_VALUE(hintBackground),
    VELMORA_VALUE(capFont),
    VELMORA_VALUE(hintFont),
    VELMORA_VALUE(capSwitchRowColor),
    VELMORA_VALUE(hintSwitchRowColor),
    VELMORA_VALUE(capEigenschaften),
    VELMORA_VALUE(hintEigenschaften),
    VELMORA_VALUE(capPrior),
    VELMORA_VALUE(capNext),
    VELMORA_VALUE(capAppClose),
    VELMORA_VALUE(hintAppClose),
    VELMORA_IMAGE_SETTING(iiNew),
    VELMORA_IMAGE_SETTING(iiEdit),
    VELMORA_IMAGE_SETTING(iiDelete),
    VELMORA_IMAGE_SETTING(iiSave),
    VELMORA_IMAGE_SETTING(iiCancel),
    VELMORA_IMAGE_SETTING(iiTake),
    VELMORA_IMAGE_SETTING(iiRefresh),
    VELMORA_IMAGE_SETTING(iiClose),
    VELMORA_IMAGE_SETTING(iiCopy),
    VELMORA_IMAGE_SETTING(iiPaste),
    VELMORA_IMAGE_SETTING(iiCut),
    VELMORA_IMAGE_SETTING(iiUndo),
    VELMORA_IMAGE_SETTING(iiDuplizieren),
    VELMORA_IMAGE_SETTING(iiOpen),
    VELMORA_IMAGE_SETTING(iiOptionen),
    VELMORA_IMAGE_SETTING(iiForm),
    VELMORA_IMAGE_SETTING(iiImport),
    VELMORA_IMAGE_SETTING(iiExport),
    VELMORA_IMAGE_SETTING(iiPrint),
    VELMORA_IMAGE_SETTING(iiPrintReport),
    VELMORA_IMAGE_SETTING(iiColor),
    VELMORA_IMAGE_SETTING(iiBackground),
    VELMORA_IMAGE_SETTING(iiFont),
    VELMORA_IMAGE_SETTING(iiSwitchRowColor),
    VELMORA_IMAGE_SETTING(iiFixedFirstColumn),
    VELMORA_IMAGE_SETTING(iiUserFields),
    VELMORA_IMAGE_SETTING(iiAppIcon),
    VELMORA_IMAGE_SETTING(iiDocuments),
    VELMORA_IMAGE_SETTING(iiHelp),
    VELMORA_VALUE(GlobalNoActonImageIndex),
    VELMORA_VALUE(GlobalNoPopupMenuImageIndex),
    VELMORA_VALUE(ShowWordNumbers),
};

// The four word lists stay absent in the programs: listed so that tests see them.
constexpr TProgramObject Objects[] = {
    VELMORA_REFERENCE(AppL),
    VELMORA_REFERENCE(LibL),
    VELMORA_REFERENCE(AuxL),
    VELMORA_REFERENCE(PrnL),
    VELMORA_OBJECT(ActionManager),
    VELMORA_OBJECT(MenuItemOwnerDrawHelper),
    VELMORA_OBJECT(MenuManager),
    // The cursor manager makes the picture list when there is none; it is kept until the end.
    VELMORA_OBJECT(CursorImageList),
    VELMORA_OBJECT(CursorManager),
};

}  // namespace

void CreateGuiGlobals() {
  // Must stay ahead of the objects, so that code run while they are made finds the values started.
  StartProgramValues(Values);
  CreateProgramObjects(Objects);
}

void FreeGuiGlobals() {
  // The objects go first, while the values they may still read are untouched.
  FreeProgramObjects(Objects);
  ClearProgramValues(Values);
}

// Hands over the very tables used for creating and freeing, so the list cannot miss an entry that
// those two handle. The objects are added before the values.
void ListGuiGlobals(TProgramGlobalsList& List) {
  List.Add(Objects);
  List.Add(Values);
}
