# The runtime test queues input as the window system would, to see the event pump deliver it;
# that queue is in Qt's private headers (Debian: qt6-base-private-dev).
target_link_libraries(tst_runtime PRIVATE Qt6::GuiPrivate)
