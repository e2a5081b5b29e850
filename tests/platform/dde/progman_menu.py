# Prints the user's menu as pyxdg's parser sees it: one line per submenu of the root, one per entry in it.
import xdg.Menu

menu = xdg.Menu.parse()
for sub in menu.getEntries(show_hidden=True):
    if isinstance(sub, xdg.Menu.Menu):
        print("MENU", sub.getName(), sep="\t")
        for e in sub.getEntries(show_hidden=True):
            if isinstance(e, xdg.Menu.MenuEntry):
                d = e.DesktopEntry
                print("ITEM", d.getName(), d.getExec(), d.getIcon(), sep="\t")
