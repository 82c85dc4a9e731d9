# Reads a Wayland client's WAYLAND_DEBUG=client log and prints what its windows became:
#   toplevel <xdg_toplevel id> title=<title> parent=<title of parent or -> mapped=<0|1>
#   popup <x> <y> <w> <h> parent=<title of parent or popup> mapped=<0|1> closed=<0|1>
#   move <title>    (the window asked the compositor to move it with the pointer)
# Object ids are reused once destroyed, so every request is read in order against the latest meaning.

function idOf(text) { sub(/^.*@/, "", text); sub(/[^0-9].*$/, "", text); return text }

/ -> / {
    req = $0
    sub(/^.* -> /, "", req)
    obj = req; sub(/\(.*$/, "", obj)          # e.g. xdg_surface@24.get_toplevel
    args = req; sub(/^[^(]*\(/, "", args); sub(/\)[^)]*$/, "", args)
    n = split(args, a, /, */)
    target = obj; sub(/\..*$/, "", target)   # e.g. xdg_surface@24
    tid = idOf(target)

    if (obj ~ /\.get_xdg_surface$/) {
        xs = idOf(a[1]); surfaceOf[xs] = idOf(a[2]); kindOf[xs] = ""
    } else if (obj ~ /^xdg_surface@[0-9]+\.get_toplevel$/) {
        tl = idOf(a[1]); xsOfToplevel[tl] = tid; kindOf[tid] = "toplevel"; toplevelOfXs[tid] = tl
        title[tl] = "-"; parent[tl] = "-"
        order[++count] = "t" tl; serial["t" tl] = count
        itemOfSurface[surfaceOf[tid]] = count; mapped[count] = 0
    } else if (obj ~ /^xdg_toplevel@[0-9]+\.set_title$/) {
        t = args; sub(/^"/, "", t); sub(/"$/, "", t); title[tid] = t
    } else if (obj ~ /^xdg_toplevel@[0-9]+\.set_parent$/) {
        parent[tid] = (a[1] == "nil") ? "-" : idOf(a[1])
        parentItem[serial["t" tid]] = parent[tid]
    } else if (obj ~ /\.create_positioner$/) {
        pos = idOf(a[1]); anchor[pos] = "? ?"; psize[pos] = "? ?"
    } else if (obj ~ /^xdg_positioner@[0-9]+\.set_anchor_rect$/) {
        anchor[tid] = a[1] " " a[2]
    } else if (obj ~ /^xdg_positioner@[0-9]+\.set_size$/) {
        psize[tid] = a[1] " " a[2]
    } else if (obj ~ /^xdg_surface@[0-9]+\.get_popup$/) {
        parentXs = idOf(a[2]); pos = idOf(a[3])
        kindOf[tid] = "popup"
        line[++count] = "popup " anchor[pos] " " psize[pos]
        popupParentXs[count] = parentXs
        itemOfSurface[surfaceOf[tid]] = count; mapped[count] = 0; closed[count] = 0
        itemOfPopup[idOf(a[1])] = count
        order[count] = "p"
    } else if (obj ~ /^wl_surface@[0-9]+\.attach$/) {
        if ((tid in itemOfSurface) && a[1] != "nil")
            mapped[itemOfSurface[tid]] = 1
    } else if (obj ~ /^xdg_popup@[0-9]+\.destroy$/) {
        if (tid in itemOfPopup) closed[itemOfPopup[tid]] = 1
        delete itemOfPopup[tid]
    } else if (obj ~ /^xdg_toplevel@[0-9]+\.move$/) {
        line[++count] = "move"; order[count] = "m"; moved[count] = tid
    } else if (obj ~ /^wl_surface@[0-9]+\.destroy$/) {
        delete itemOfSurface[tid]
    }
}

END {
    for (i = 1; i <= count; ++i) {
        if (order[i] == "p") {
            px = popupParentXs[i]
            pt = (px in toplevelOfXs) ? title[toplevelOfXs[px]] : "popup"
            print line[i] " parent=" pt " mapped=" mapped[i] " closed=" closed[i]
        } else if (order[i] == "m") {
            print "move " title[moved[i]]
        } else {
            tl = substr(order[i], 2)
            p = (i in parentItem) ? parentItem[i] : "-"
            print "toplevel " tl " title=" title[tl] " parent=" ((p == "-") ? "-" : title[p]) " mapped=" mapped[i]
        }
    }
}
