# The success box's test reads the box's owner back from the X server.
if(TARGET PkgConfig::XCB)
    target_link_libraries(tst_successbox PRIVATE PkgConfig::XCB)
    target_compile_definitions(tst_successbox PRIVATE NOVENIX_HAVE_XCB)
endif()
