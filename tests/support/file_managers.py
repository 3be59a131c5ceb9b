#!/usr/bin/python3
"""What the file managers' own libraries make of our entries.

  file_managers.py keyfile FILE GROUP KEY...
      GLib's key-file parser (Nemo's, and the one Caja and PCManFM-Qt use):
      one line per key, "KEY=value" as the reader gets it; the Exec key
      also split into its words as GLib's shell rules split it, one per
      line, each "  word".
  file_managers.py thunar FILE...
      Thunar's own plugin for custom actions (thunar-uca), asked through
      thunarx for the menu items of each file on its own: "FILE: label|...".
      Needs a display.
"""
import ctypes
import sys

import gi


def keyfile(path, group, keys):
    from gi.repository import GLib

    kf = GLib.KeyFile()
    kf.load_from_file(path, GLib.KeyFileFlags.NONE)
    for key in keys:
        value = kf.get_string(group, key)
        print(f"{key}={value}")
        if key == "Exec":
            for word in GLib.shell_parse_argv(value)[1]:
                print(f"  {word}")


def thunar(paths):
    gi.require_version("Thunarx", "3.0")
    gi.require_version("Gtk", "3.0")
    from gi.repository import Gio, GObject, Gtk, Thunarx

    class FileInfo(GObject.Object, Thunarx.FileInfo):
        def __init__(self, path):
            super().__init__()
            self.file = Gio.File.new_for_path(path)
            self.info = self.file.query_info("*", Gio.FileQueryInfoFlags.NONE, None)

        def do_get_name(self):
            return self.file.get_basename()

        def do_get_uri(self):
            return self.file.get_uri()

        def do_get_parent_uri(self):
            return self.file.get_parent().get_uri()

        def do_get_uri_scheme(self):
            return "file"

        def do_get_mime_type(self):
            return self.info.get_content_type()

        def do_has_mime_type(self, mime_type):
            return Gio.content_type_is_a(self.info.get_content_type(), mime_type)

        def do_is_directory(self):
            return self.info.get_file_type() == Gio.FileType.DIRECTORY

        def do_get_file_info(self):
            return self.info

        def do_get_filesystem_info(self):
            return self.file.query_filesystem_info("*", None)

        def do_get_location(self):
            return self.file

    # The menu providers' call takes a GList, which the bindings do not
    # offer: it is made and read through ctypes.
    class GList(ctypes.Structure):
        pass

    GList._fields_ = [("data", ctypes.c_void_p), ("next", ctypes.POINTER(GList)),
                      ("prev", ctypes.POINTER(GList))]
    capsule = ctypes.pythonapi.PyCapsule_GetPointer
    capsule.restype = ctypes.c_void_p
    capsule.argtypes = [ctypes.py_object, ctypes.c_char_p]
    glib = ctypes.CDLL("libglib-2.0.so.0")
    glib.g_list_append.restype = ctypes.POINTER(GList)
    glib.g_list_append.argtypes = [ctypes.POINTER(GList), ctypes.c_void_p]
    gobject = ctypes.CDLL("libgobject-2.0.so.0")
    thunarx = ctypes.CDLL("libthunarx-3.so.0")
    items_of = thunarx.thunarx_menu_provider_get_file_menu_items
    items_of.restype = ctypes.POINTER(GList)
    items_of.argtypes = [ctypes.c_void_p] * 3

    window = Gtk.Window()
    providers = Thunarx.ProviderFactory.get_default().list_providers(Thunarx.MenuProvider)
    for path in paths:
        info = FileInfo(path)
        files = glib.g_list_append(None, capsule(info.__gpointer__, None))
        labels = []
        for provider in providers:
            node = items_of(capsule(provider.__gpointer__, None),
                            capsule(window.__gpointer__, None), files)
            while node:
                label = ctypes.c_char_p()
                gobject.g_object_get(ctypes.c_void_p(node.contents.data), b"label",
                                     ctypes.byref(label), None)
                labels.append(label.value.decode())
                node = node.contents.next
        print(f"{path}: {'|'.join(labels)}")


if __name__ == "__main__":
    if sys.argv[1] == "keyfile":
        keyfile(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif sys.argv[1] == "thunar":
        thunar(sys.argv[2:])
    else:
        sys.exit(f"unknown command {sys.argv[1]}")
