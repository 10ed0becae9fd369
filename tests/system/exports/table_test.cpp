// What the installed DLL offers to the loader, and what it asks of it.
#include "sim/windows/camera_rig.h"
#include "sim/windows/module_image.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <sstream>

namespace sim {
namespace {

/// Programs that are already built depend on these names.
constexpr const char* kLibraryFunctions = R"(
    qv_log qv_log_deinit qv_log_init

    qv_cmc_parser_deinit qv_cmc_parser_init

    qv_nvm_binary_create qv_nvm_binary_delete qv_nvm_deinit qv_nvm_parse

    qv_mkn_add_record qv_mkn_change_endianness qv_mkn_enable qv_mkn_get_record qv_mkn_init qv_mkn_is_valid
    qv_mkn_merge qv_mkn_prepare qv_mkn_print_record qv_mkn_reset qv_mkn_uninit qv_mknt_to_mkn

    qv_aiq_ae_bracket qv_aiq_ae_bracket_deinit qv_aiq_ae_bracket_init qv_aiq_ae_bracket_run qv_aiq_ae_run
    qv_aiq_af_bracket qv_aiq_af_run qv_aiq_awb_run qv_aiq_deinit qv_aiq_dsd_run qv_aiq_gbce_run qv_aiq_get_aiqd_data
    qv_aiq_init qv_aiq_pa_run qv_aiq_statistics_set

    qv_isp_2_2_deinit qv_isp_2_2_init qv_isp_2_2_run qv_isp_2_2_statistics_convert

    qv_dvs2_allocate_coefficients qv_dvs2_allocate_morph_table qv_dvs2_allocate_statistics
    qv_dvs2_check_gdc_constraints qv_dvs2_config qv_dvs2_deinit qv_dvs2_deinit_dbglog qv_dvs2_dump_prods
    qv_dvs2_execute qv_dvs2_free_coefficients qv_dvs2_free_morph_table qv_dvs2_free_statistics qv_dvs2_fwrite_dbglog
    qv_dvs2_get_coefficients qv_dvs2_get_morph_table qv_dvs2_get_prod_ptr qv_dvs2_get_version qv_dvs2_init
    qv_dvs2_morph_table_log qv_dvs2_reset_dbglog qv_dvs2_reset_interframe_parameter qv_dvs2_set_cut_off_frequency
    qv_dvs2_set_digital_zoom_magnitude qv_dvs2_set_distortion_coeff qv_dvs2_set_enable_dbglog_item
    qv_dvs2_set_enable_fp_log qv_dvs2_set_enable_gdc_log qv_dvs2_set_enable_info_log qv_dvs2_set_min_local_motion
    qv_dvs2_set_non_blank_ratio qv_dvs2_set_statistics qv_dvs2_set_wave_length qv_dvs2_start_dbglog
    qv_dvs2_stop_dbglog

    qv_face_blink_detect qv_face_clear_result qv_face_detect qv_face_detect_in_image qv_face_eye_detect
    qv_face_feature_set_person_id qv_face_feature_unregister qv_face_get_feature_db qv_face_get_parameters
    qv_face_get_versions qv_face_init qv_face_mouth_detect qv_face_recognize qv_face_recognize_in_image
    qv_face_recognize_single_in_image qv_face_register_face_feature qv_face_register_feature qv_face_reinit
    qv_face_set_acceleration qv_face_set_debug_level qv_face_set_feature_db qv_face_set_parameters
    qv_face_smile_detect qv_face_uninit qv_face_unregister_person

    qv_ipf_buffer_container_dealloc_data qv_ipf_buffer_container_deinit qv_ipf_buffer_container_from_hdr_state
    qv_ipf_buffer_container_get_isp_data_from_container qv_ipf_buffer_container_get_isp_data_size_from_container
    qv_ipf_buffer_container_get_usr_data_from_container qv_ipf_buffer_container_init
    qv_ipf_buffer_container_init_data qv_ipf_buffer_container_init_header qv_ipf_buffer_container_populate
    qv_ipf_buffer_container_to_frame qv_ipf_buffer_list_create qv_ipf_buffer_list_create_from_descr
    qv_ipf_buffer_list_create_from_frame qv_ipf_buffer_list_destroy qv_ipf_bufffer_container_from_frame
    qv_ipf_debug_print qv_ipf_node_descr_create qv_ipf_pipe_add_engine qv_ipf_pipe_create qv_ipf_pipe_destroy
    qv_ipf_pipe_engine_input_container_add qv_ipf_pipe_engine_input_container_create qv_ipf_pipe_execute_engines
    qv_ipf_pipe_init_engines qv_ipf_pipe_set_input qv_ipf_pipes_auto_redeye_configure
    qv_ipf_pipes_auto_redeye_create qv_ipf_pipes_auto_redeye_destroy qv_ipf_pipes_auto_redeye_execute
    qv_ipf_pipes_hdr_configure qv_ipf_pipes_hdr_create qv_ipf_pipes_hdr_destroy qv_ipf_pipes_hdr_execute

    qv_redeye_correct qv_redeye_free
)";

// Compares in both directions: a name that is exported but not listed fails, and so does one that
// is listed but not exported. Adding or removing a library function therefore means changing the
// list as well.
TEST(Exports, AreTheComEntryPointsAndTheLibrariesAndNeedOnlyWindows)
{
    const PluginLibrary dll(productDll());
    // A copy keyed by ordinal, which the test empties step by step; the loaded module is not
    // touched.
    auto exports = exportsOf(dll.module());

    // Raised before each use, so the five entry points must hold ordinals 1 to 5 in exactly the
    // order given here.
    DWORD ordinal = 0;
    for (const char* name :
         {"DllCanUnloadNow", "DllGetClassObject", "DllInstall", "DllRegisterServer", "DllUnregisterServer"}) {
        // An ordinal that is not there yields an empty name, which fails the comparison without
        // stopping the test.
        EXPECT_EQ(exports[++ordinal], name);
        // Taken out so that the loop below meets library functions only; these five names are not
        // in the list and would be reported as unknown.
        exports.erase(ordinal);
    }

    // Names are split at white space, so the line breaks and blank lines in the list are for the
    // reader alone.
    std::istringstream list(kLibraryFunctions);
    // Starts with every listed name and shrinks as exports are found.
    std::set<std::string> missing(std::istream_iterator<std::string>(list), {});
    // Erasing returns 1 the first time a listed name turns up. It returns 0 for a name that isn't
    // listed, and also for one exported a second time under another ordinal.
    for (const auto& [number, name] : exports)
        EXPECT_EQ(missing.erase(name), 1u) << "ordinal " << number << " exports \"" << name << '"';
    // What is left was listed but not exported. Comparing with an empty set, rather than asking
    // whether this one is empty, makes a failure print the names.
    EXPECT_EQ(missing, std::set<std::string>{});

    // The lookup is case-sensitive and the names here are in lower case, so the imported names
    // have to arrive that way too.
    const std::set<std::string> windows{"advapi32.dll", "kernel32.dll", "mfplat.dll", "msvcrt.dll", "ole32.dll",
                                        "oleaut32.dll", "rpcrt4.dll",   "user32.dll", "winmm.dll"};
    // One direction only: the DLL may stop using one of these libraries, but a new import fails
    // until it is added above.
    for (const std::string& library : importedLibraries(dll.module()))
        EXPECT_TRUE(windows.contains(library)) << library;
}

} // namespace
} // namespace sim
