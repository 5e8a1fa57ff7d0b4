/* TCHAR and the calls without their A or W ending, for programs written the
   way the skeletons are: with UNICODE defined before this header the 16-bit
   calls and 16-bit text (write literals with u""), otherwise the 8-bit ones.
   16-bit text is char16_t here, so the wide string functions a TCHAR program
   names (wcscpy, wcscat, wcslen, wcscmp) take 16-bit text too. */
#ifndef QE_TCHAR_H
#define QE_TCHAR_H

#include "qe_types.h"
#include "library/text/text.h"
#include "library/objects/texts.h"

#ifdef UNICODE
#include <wchar.h>
typedef qe_wchar TCHAR;
#define wcscpy(dst, src) unicode_cpy(dst, src)
#define wcscat(dst, src) unicode_cat(dst, src)
#define wcslen(text) ((size_t)unicode_len(text))
#define wcscmp(a, b) unicode_cmp(a, b)
#define QE_CLIP_TEXT QE_CLIP_TEXTW
#define qe_access qe_accessW
#define qe_bitmap_preview qe_bitmap_previewW
#define qe_change_i_element qe_change_i_elementW
#define qe_change_icon qe_change_iconW
#define qe_change_list qe_change_listW
#define qe_change_ltext qe_change_ltextW
#define qe_change_text qe_change_textW
#define qe_chdir qe_chdirW
#define qe_combo_box_ctrl qe_combo_box_ctrlW
#define qe_copy_file qe_copy_fileW
#define qe_creat qe_creatW
#define qe_dialog qe_dialogW
#define qe_dialogbox qe_dialogboxW
#define qe_draw_dialogbox qe_draw_dialogboxW
#define qe_edit_text qe_edit_textW
#define qe_findstr qe_findstrW
#define qe_fsel qe_fselW
#define qe_fsel_caption qe_fsel_captionW
#define qe_fsel_ext_selection qe_fsel_ext_selectionW
#define qe_fsel_multi qe_fsel_multiW
#define qe_fsel_preview qe_fsel_previewW
#define qe_get_bitmap_format qe_get_bitmap_formatW
#define qe_get_bitmap_infoheader_from_file qe_get_bitmap_infoheader_from_fileW
#define qe_get_bitmap_name qe_get_bitmap_nameW
#define qe_get_caption qe_get_captionW
#define qe_get_combo_box qe_get_combo_boxW
#define qe_get_device_info qe_get_device_infoW
#define qe_get_etext qe_get_etextW
#define qe_get_etext_valid qe_get_etext_validW
#define qe_get_file_list qe_get_file_listW
#define qe_get_ltext qe_get_ltextW
#define qe_get_obj_help qe_get_obj_helpW
#define qe_get_para_obj qe_get_para_objW
#define qe_get_register qe_get_registerW
#define qe_get_sarvint9_path qe_get_sarvint9_pathW
#define qe_get_sarvint9_user_path qe_get_sarvint9_user_pathW
#define qe_get_spin_control qe_get_spin_controlW
#define qe_get_task_count qe_get_task_countW
#define qe_get_task_name qe_get_task_nameW
#define qe_get_text qe_get_textW
#define qe_get_text_width qe_get_text_widthW
#define qe_get_textlist qe_get_textlistW
#define qe_getcwd qe_getcwdW
#define qe_getstat qe_getstatW
#define qe_hardcopy qe_hardcopyW
#define qe_install_icon qe_install_iconW
#define qe_load_font qe_load_fontW
#define qe_load_icon qe_load_iconW
#define qe_load_image qe_load_imageW
#define qe_make_text_ctrl qe_make_text_ctrlW
#define qe_make_text_icon qe_make_text_iconW
#define qe_make_tree_struct qe_make_tree_structW
#define qe_make_tree_struct_plus qe_make_tree_struct_plusW
#define qe_menu_memory_obj qe_menu_memory_objW
#define qe_mkdir qe_mkdirW
#define qe_open qe_openW
#define qe_popup qe_popupW
#define qe_popup_menu qe_popup_menuW
#define qe_rename qe_renameW
#define qe_rmdir qe_rmdirW
#define qe_rs_creat qe_rs_creatW
#define qe_rs_creat_shared qe_rs_creat_sharedW
#define qe_rs_load qe_rs_loadW
#define qe_rs_load_shared qe_rs_load_sharedW
#define qe_rs_rename qe_rs_renameW
#define qe_rs_save qe_rs_saveW
#define qe_rs_share qe_rs_shareW
#define qe_save_bitmap qe_save_bitmapW
#define qe_set_bitmap_name qe_set_bitmap_nameW
#define qe_set_caption qe_set_captionW
#define qe_set_combo_box qe_set_combo_boxW
#define qe_set_etext qe_set_etextW
#define qe_set_etext_valid qe_set_etext_validW
#define qe_set_g_info qe_set_g_infoW
#define qe_set_icon qe_set_iconW
#define qe_set_icon_from qe_set_icon_fromW
/* C takes a TCHAR** for the const list only with a cast. */
#define qe_set_icon_list(t, o, c, l, ...) qe_set_icon_listW(t, o, c, (const TCHAR* const*)(l), __VA_ARGS__)
#define qe_set_image_list qe_set_image_listW
#define qe_set_list qe_set_listW
#define qe_set_obj_help qe_set_obj_helpW
#define qe_set_para_obj qe_set_para_objW
#define qe_set_register qe_set_registerW
#define qe_set_spin_control qe_set_spin_controlW
#define qe_set_tab_element qe_set_tab_elementW
#define qe_set_task_iconname qe_set_task_iconnameW
#define qe_set_text qe_set_textW
#define qe_set_text_unformated qe_set_text_unformatedW
#define qe_setfstat qe_setfstatW
#define qe_shell_exec qe_shell_execW
#define qe_shell_obj_exec qe_shell_obj_execW
#define qe_shell_obj_get qe_shell_obj_getW
#define qe_shell_obj_set qe_shell_obj_setW
#define qe_system qe_systemW
#define qe_text_formating qe_text_formatingW
#define qe_unlink qe_unlinkW
#define qe_vector_object_preview qe_vector_object_previewW
#define qe_write_proto qe_write_protoW
#else
typedef char TCHAR;
#define QE_CLIP_TEXT QE_CLIP_TEXTA
#define qe_access qe_accessA
#define qe_bitmap_preview qe_bitmap_previewA
#define qe_change_i_element qe_change_i_elementA
#define qe_change_icon qe_change_iconA
#define qe_change_list qe_change_listA
#define qe_change_ltext qe_change_ltextA
#define qe_change_text qe_change_textA
#define qe_chdir qe_chdirA
#define qe_combo_box_ctrl qe_combo_box_ctrlA
#define qe_copy_file qe_copy_fileA
#define qe_creat qe_creatA
#define qe_dialog qe_dialogA
#define qe_dialogbox qe_dialogboxA
#define qe_draw_dialogbox qe_draw_dialogboxA
#define qe_edit_text qe_edit_textA
#define qe_findstr qe_findstrA
#define qe_fsel qe_fselA
#define qe_fsel_caption qe_fsel_captionA
#define qe_fsel_ext_selection qe_fsel_ext_selectionA
#define qe_fsel_multi qe_fsel_multiA
#define qe_fsel_preview qe_fsel_previewA
#define qe_get_bitmap_format qe_get_bitmap_formatA
#define qe_get_bitmap_infoheader_from_file qe_get_bitmap_infoheader_from_fileA
#define qe_get_bitmap_name qe_get_bitmap_nameA
#define qe_get_caption qe_get_captionA
#define qe_get_combo_box qe_get_combo_boxA
#define qe_get_device_info qe_get_device_infoA
#define qe_get_etext qe_get_etextA
#define qe_get_etext_valid qe_get_etext_validA
#define qe_get_file_list qe_get_file_listA
#define qe_get_ltext qe_get_ltextA
#define qe_get_obj_help qe_get_obj_helpA
#define qe_get_para_obj qe_get_para_objA
#define qe_get_register qe_get_registerA
#define qe_get_sarvint9_path qe_get_sarvint9_pathA
#define qe_get_sarvint9_user_path qe_get_sarvint9_user_pathA
#define qe_get_spin_control qe_get_spin_controlA
#define qe_get_task_count qe_get_task_countA
#define qe_get_task_name qe_get_task_nameA
#define qe_get_text qe_get_textA
#define qe_get_text_width qe_get_text_widthA
#define qe_get_textlist qe_get_textlistA
#define qe_getcwd qe_getcwdA
#define qe_getstat qe_getstatA
#define qe_hardcopy qe_hardcopyA
#define qe_install_icon qe_install_iconA
#define qe_load_font qe_load_fontA
#define qe_load_icon qe_load_iconA
#define qe_load_image qe_load_imageA
#define qe_make_text_ctrl qe_make_text_ctrlA
#define qe_make_text_icon qe_make_text_iconA
#define qe_make_tree_struct qe_make_tree_structA
#define qe_make_tree_struct_plus qe_make_tree_struct_plusA
#define qe_menu_memory_obj qe_menu_memory_objA
#define qe_mkdir qe_mkdirA
#define qe_open qe_openA
#define qe_popup qe_popupA
#define qe_popup_menu qe_popup_menuA
#define qe_rename qe_renameA
#define qe_rmdir qe_rmdirA
#define qe_rs_creat qe_rs_creatA
#define qe_rs_creat_shared qe_rs_creat_sharedA
#define qe_rs_load qe_rs_loadA
#define qe_rs_load_shared qe_rs_load_sharedA
#define qe_rs_rename qe_rs_renameA
#define qe_rs_save qe_rs_saveA
#define qe_rs_share qe_rs_shareA
#define qe_save_bitmap qe_save_bitmapA
#define qe_set_bitmap_name qe_set_bitmap_nameA
#define qe_set_caption qe_set_captionA
#define qe_set_combo_box qe_set_combo_boxA
#define qe_set_etext qe_set_etextA
#define qe_set_etext_valid qe_set_etext_validA
#define qe_set_g_info qe_set_g_infoA
#define qe_set_icon qe_set_iconA
#define qe_set_icon_from qe_set_icon_fromA
/* C takes a TCHAR** for the const list only with a cast. */
#define qe_set_icon_list(t, o, c, l, ...) qe_set_icon_listA(t, o, c, (const TCHAR* const*)(l), __VA_ARGS__)
#define qe_set_image_list qe_set_image_listA
#define qe_set_list qe_set_listA
#define qe_set_obj_help qe_set_obj_helpA
#define qe_set_para_obj qe_set_para_objA
#define qe_set_register qe_set_registerA
#define qe_set_spin_control qe_set_spin_controlA
#define qe_set_tab_element qe_set_tab_elementA
#define qe_set_task_iconname qe_set_task_iconnameA
#define qe_set_text qe_set_textA
#define qe_set_text_unformated qe_set_text_unformatedA
#define qe_setfstat qe_setfstatA
#define qe_shell_exec qe_shell_execA
#define qe_shell_obj_exec qe_shell_obj_execA
#define qe_shell_obj_get qe_shell_obj_getA
#define qe_shell_obj_set qe_shell_obj_setA
#define qe_system qe_systemA
#define qe_text_formating qe_text_formatingA
#define qe_unlink qe_unlinkA
#define qe_vector_object_preview qe_vector_object_previewA
#define qe_write_proto qe_write_protoA
#endif

/* Caption and list arguments that keep or delete what the object has. */
#define QE_DONT_CHANGE_CAPTION ((TCHAR*)-1)
#define QE_DELETE_CAPTION ((TCHAR*)0)
#define QE_DONT_CHANGE_LIST ((TCHAR**)-1)
#define QE_DELETE_LIST ((TCHAR**)0)

#endif
