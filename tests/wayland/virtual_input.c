/* A virtual pointer and keyboard on a Wayland compositor's seat, driven by commands on
 * standard input, one a line:
 *
 *   move X Y          the pointer to X, Y in the output's pixels
 *   button B 1|0      press or release button B (an evdev code: 272 left, 273 right)
 *   key K 1|0         press or release key K (an evdev code)
 *   mods M            the modifiers now held down, as a mask of the keymap's (4 is Ctrl)
 *   sleep MS          wait MS milliseconds
 *   sync              wait until the compositor has handled everything sent so far
 *
 * Every line is answered on standard output by "ok" once the compositor has handled it, or by
 * "error: ..." and the end of the program. A seat without input devices offers a client no
 * pointer and no keyboard; both exist from the start of this program until its end.
 *
 *   novenix_virtual_input WIDTH HEIGHT      (the output's size)
 */
#define _GNU_SOURCE
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

struct globals {
    struct wl_seat *seat;
    struct zwlr_virtual_pointer_manager_v1 *pointers;
    struct zwp_virtual_keyboard_manager_v1 *keyboards;
};

static void on_global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                      uint32_t version)
{
    struct globals *g = data;
    (void)version;
    if (strcmp(interface, wl_seat_interface.name) == 0 && !g->seat)
        g->seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        g->pointers = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
    else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        g->keyboards = wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
}

static void on_global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static uint32_t now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

static int fail(const char *what)
{
    printf("error: %s\n", what);
    fflush(stdout);
    return 1;
}

/* A US keyboard layout, handed to the compositor as the keymap of the virtual keyboard. */
static int send_keymap(struct zwp_virtual_keyboard_v1 *keyboard)
{
    struct xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context)
        return 0;
    const struct xkb_rule_names names = {.rules = "evdev", .model = "pc105", .layout = "us"};
    struct xkb_keymap *keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    char *text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : NULL;
    int sent = 0;
    if (text) {
        const size_t size = strlen(text) + 1;
        const int fd = memfd_create("novenix-keymap", MFD_CLOEXEC);
        if (fd >= 0 && write(fd, text, size) == (ssize_t)size) {
            zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
            sent = 1;
        }
        if (fd >= 0)
            close(fd);
        free(text);
    }
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return sent;
}

int main(int argc, char **argv)
{
    if (argc != 3)
        return fail("usage: novenix_virtual_input WIDTH HEIGHT");
    const uint32_t width = (uint32_t)atoi(argv[1]), height = (uint32_t)atoi(argv[2]);
    struct wl_display *display = wl_display_connect(NULL);
    if (!display)
        return fail("cannot connect to the Wayland display");
    struct globals g = {0};
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &g);
    wl_display_roundtrip(display);
    if (!g.seat)
        return fail("the compositor has no seat");
    if (!g.pointers)
        return fail("the compositor offers no virtual pointers (zwlr_virtual_pointer_manager_v1)");
    if (!g.keyboards)
        return fail("the compositor offers no virtual keyboards (zwp_virtual_keyboard_manager_v1)");
    struct zwlr_virtual_pointer_v1 *pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.pointers, g.seat);
    struct zwp_virtual_keyboard_v1 *keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g.keyboards, g.seat);
    if (!send_keymap(keyboard))
        return fail("no US keymap could be compiled (is xkb-data installed?)");
    if (wl_display_roundtrip(display) < 0)
        return fail("the compositor refused the virtual devices");
    printf("ready\n");
    fflush(stdout);

    char line[256];
    while (fgets(line, sizeof line, stdin)) {
        unsigned a = 0, b = 0;
        if (sscanf(line, "move %u %u", &a, &b) == 2) {
            zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), a, b, width, height);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (sscanf(line, "button %u %u", &a, &b) == 2) {
            zwlr_virtual_pointer_v1_button(pointer, now_ms(), a,
                                           b ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (sscanf(line, "key %u %u", &a, &b) == 2) {
            zwp_virtual_keyboard_v1_key(keyboard, now_ms(), a,
                                        b ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        } else if (sscanf(line, "mods %u", &a) == 1) {
            zwp_virtual_keyboard_v1_modifiers(keyboard, a, 0, 0, 0);
        } else if (sscanf(line, "sleep %u", &a) == 1) {
            usleep(a * 1000u);
        } else if (strncmp(line, "sync", 4) != 0) {
            return fail("unknown command");
        }
        if (wl_display_roundtrip(display) < 0)
            return fail("the connection to the compositor broke");
        printf("ok\n");
        fflush(stdout);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwp_virtual_keyboard_v1_destroy(keyboard);
    wl_display_disconnect(display);
    return 0;
}
