# The accessibility test turns Qt's accessibility on for the offscreen platform, as Qt's own
# tests do, so that it can hear the announcements; that switch is in Qt's private headers
# (Debian: qt6-base-private-dev).
target_link_libraries(tst_accessibility PRIVATE Qt6::GuiPrivate)
