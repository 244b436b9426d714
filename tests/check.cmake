# The check's test reads the success box's title back from the X server.
if(TARGET PkgConfig::XCB)
    target_link_libraries(tst_check PRIVATE PkgConfig::XCB)
    target_compile_definitions(tst_check PRIVATE NOVENIX_HAVE_XCB)
endif()
