/*
 * Opens the alert's two-field form for ID and password, then masks the second field and fills both
 * with the given texts. A null dialog, or one not in input mode, returns null before any field is
 * touched.
 */
#include "widgets/TakeOverInput.h"

#include "engine/TextField.h"

GDTAlert* showTakeOverInput(const std::string& id, const std::string& password, engine::Ref* target,
                            GDTAlert::Action action)
{
    GDTAlert* dialog = GDTAlert::showWithInput("ID/パスワードを入力", "", "キャンセル", "引き継ぎ", "タップしてIDを入力",
                                               "タップしてPasswordを入力", target, std::move(action));
    if (!dialog || !dialog->isInputMode()) return nullptr;
    dialog->setFieldMasked(GDTAlert::kField2Tag, true);
    if (engine::TextField* field = dialog->field(GDTAlert::kField1Tag)) field->setString(id);
    if (engine::TextField* field = dialog->field(GDTAlert::kField2Tag)) field->setString(password);
    return dialog;
}
