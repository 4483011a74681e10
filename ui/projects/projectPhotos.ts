// The layout store's asynchronous photo actions: importing dropped files, tracing outlines
// and filling the sheets from the bin. Each reads the store again after every wait and
// applies its result through `mutate`, so edits made meanwhile are kept.
import { errorText } from "../app/helpers";
import { toast, useAppStore } from "../app/store";
import { imagesNeedingOutline } from "../templates/contourShapes";
import { flattenPath } from "../templates/path";
import { pointInPolygon } from "../templates/polygon";
import { isPackTemplate } from "../templates/slots";
import { parseSvgPath } from "../templates/svgPath";
import { fillNotice, fillPages, fillPagesReport, repackPages, type FillReport } from "./fillPages";
import { isImageFile, quantityFromName } from "./fileNames";
import { ImageError, type ImageOutline, type TraceOptions } from "./imageMeta";
import { importImage, traceImageOutline, traceMissingOutlines } from "./photoLibrary";
import { clampPageIndex, contentOf, expandBin, type FillItem, type Project } from "./project";
import type { ProjectStore } from "./projectStore";

/** The store as these actions see it. */
export interface StoreAccess {
  get(): ProjectStore;
  set(partial: Partial<ProjectStore>): void;
}

export interface AddFilesOptions {
  /** The slot the files were dropped on: it gets the first photo, empty slots the others. */
  targetSlot?: string;
  /** Fill the photos into empty slots; the settings' choice when not given. */
  autoFill?: boolean;
}

const IMPORT_KEY = "import";

function plural(count: number, noun: string): string {
  return `${count} ${noun}${count === 1 ? "" : "s"}`;
}

function currentPage(store: StoreAccess): number {
  const { project, page } = store.get();
  return clampPageIndex(project, page);
}

/** Imports the photos among `files` into the library and the bin; answers their ids. */
export async function addPhotoFiles(store: StoreAccess, files: File[], options: AddFilesOptions = {}): Promise<string[]> {
  const photos = files.filter((file) => file.type.startsWith("image/") || isImageFile(file.name));
  if (photos.length === 0) {
    if (files.length > 0) toast("warning", "No photos found", "Drop JPEG, PNG, WebP, GIF or HEIC images.");
    return [];
  }
  const { setBusy } = useAppStore.getState();
  const total = photos.length;
  let cancelled = false;
  const cancel = () => {
    cancelled = true;
  };
  setBusy({ label: `Importing ${plural(total, "photo")}…`, progress: 0, cancel });
  const ids: string[] = [];
  const failures: string[] = [];
  try {
    for (let done = 0; done < total && !cancelled; ) {
      const file = photos[done];
      try {
        const { meta } = await importImage(file, file.name);
        ids.push(meta.id);
        const quantity = quantityFromName(file.name) ?? 1;
        store.get().mutate(
          (draft) => {
            if (!Object.hasOwn(draft.images, meta.id)) draft.images[meta.id] = meta;
            if (!draft.bin.some((entry) => entry.imageId === meta.id)) draft.bin.push({ imageId: meta.id, quantity });
          },
          { coalesce: IMPORT_KEY },
        );
      } catch (error) {
        failures.push(error instanceof ImageError ? error.message : `${file.name}: ${errorText(error)}`);
      }
      done++;
      setBusy({ label: `Importing photos… ${done}/${total}`, progress: done / total, cancel });
    }
    await traceLayoutOutlines(store);
  } finally {
    setBusy(null);
  }

  if (failures.length > 0) {
    toast("error", `${plural(failures.length, "file")} couldn't be imported`, failures.slice(0, 3).join("\n"));
  }
  if (ids.length === 0) return [];
  const startPage = currentPage(store);
  if (options.targetSlot !== undefined) {
    store.get().assign(options.targetSlot, ids[0]);
    const others: FillItem[] = ids.slice(1).map((imageId) => ({ imageId }));
    if (others.length > 0) store.get().mutate((draft) => fillPages(draft, others, { mode: "empty", startPage }));
  } else if (options.autoFill ?? useAppStore.getState().settings.autoFillOnDrop) {
    store.get().mutate((draft) => fillPages(draft, copiesWanted(draft, ids), { mode: "empty", startPage }));
  }
  toast("success", `Added ${plural(ids.length, "photo")}`);
  return ids;
}

/**
 * Each photo as many times as its bin entry asks (once without an entry), with its sticker size.
 * A photo that came twice in one import (the same bytes under two names) is still one photo.
 */
function copiesWanted(project: Project, ids: readonly string[]): FillItem[] {
  const items: FillItem[] = [];
  for (const imageId of new Set(ids)) {
    const entry = project.bin.find((e) => e.imageId === imageId);
    const copies = entry ? Math.max(0, Math.floor(entry.quantity) || 0) : 1;
    for (let i = 0; i < copies; i++) items.push(entry?.size !== undefined ? { imageId, size: entry.size } : { imageId });
  }
  return items;
}

/** Traces the photos of a contour layout that have no outline yet; no undo step. */
export async function traceLayoutOutlines(store: StoreAccess): Promise<void> {
  const project = store.get().project;
  if (!project) return;
  const ids = imagesNeedingOutline(project);
  if (ids.length === 0) return;
  const traced = await traceMissingOutlines(project.images, ids);
  const found = Object.values(traced);
  if (found.length === 0 || store.get().project?.id !== project.id) return;
  store.get().mutate(
    (draft) => {
      for (const meta of found) {
        const present = Object.hasOwn(draft.images, meta.id) ? draft.images[meta.id] : undefined;
        // A photo whose trace options changed meanwhile is traced again by that change.
        if (present && meta.outline && JSON.stringify(present.trace) === JSON.stringify(meta.trace)) {
          present.outline = meta.outline;
        }
      }
    },
    { history: false },
  );
}

function withoutUndefined(options: TraceOptions): TraceOptions {
  return Object.fromEntries(Object.entries(options).filter(([, value]) => value !== undefined)) as TraceOptions;
}

/** The points that lie inside one of the outline's traced holes. */
function pointsInHoles(points: readonly { x: number; y: number }[], outline: ImageOutline) {
  const holes = outline.holes ? flattenPath(parseSvgPath(outline.holes)) : [];
  return points.filter((point) => holes.some((hole) => pointInPolygon(point, hole)));
}

/** Sets how a photo is traced and traces it afresh; a newer call's result wins. */
export async function setPhotoTrace(store: StoreAccess, imageId: string, options: TraceOptions, key?: string): Promise<void> {
  const trace = withoutUndefined(options);
  const hasTrace = Object.keys(trace).length > 0;
  store.get().mutate(
    (draft) => {
      const meta = Object.hasOwn(draft.images, imageId) ? draft.images[imageId] : undefined;
      if (!meta) return;
      if (hasTrace) meta.trace = trace;
      else delete meta.trace;
    },
    { coalesce: key },
  );
  const project = store.get().project;
  const asked = project && Object.hasOwn(project.images, imageId) ? project.images[imageId] : undefined;
  if (!project || !asked) return;
  const outline = await traceImageOutline(imageId, hasTrace ? trace : null);
  const now = store.get().project;
  const current = now?.id === project.id && Object.hasOwn(now.images, imageId) ? now.images[imageId] : undefined;
  if (!outline || !current || current.trace !== asked.trace) return;

  const keptHoles = current.trace?.holes ? pointsInHoles(current.trace.holes, outline) : undefined;
  const pathChanged = current.outline?.d !== outline.d;
  store.get().mutate(
    (draft) => {
      const meta = draft.images[imageId];
      meta.outline = outline;
      if (meta.trace && keptHoles) {
        if (keptHoles.length > 0) meta.trace.holes = keptHoles;
        else delete meta.trace.holes;
        if (Object.keys(meta.trace).length === 0) delete meta.trace;
      }
      if (!pathChanged) return;
      const showing = draft.pages.flatMap((page, i) => (Object.values(page.contents).some((c) => c.imageId === imageId) ? [i] : []));
      if (showing.length > 0) repackPages(draft, showing);
    },
    { history: false, coalesce: key },
  );
  const after = store.get().project;
  if (!pathChanged || !after || !isPackTemplate(after.template)) return;
  const page = after.pages[currentPage(store)];
  const first = page.slots?.find((slot) => contentOf(page, slot.id)?.imageId === imageId);
  if (first) store.set({ selection: [first.id] });
}

/** Fills the bin into the sheets and says what landed where. */
export async function autoFillBin(store: StoreAccess, mode: "empty" | "replace"): Promise<void> {
  await traceLayoutOutlines(store);
  const project = store.get().project;
  if (!project) return;
  const items = expandBin(project);
  if (items.length === 0) {
    toast("info", "Nothing to fill", "Add photos to the bin and set how many of each you need.");
    return;
  }
  let report: FillReport | undefined;
  store.get().mutate((draft) => {
    report = fillPagesReport(draft, items, { mode });
  });
  store.set({ page: 0, selection: [] });
  const filled = store.get().project;
  if (!report || !filled) return;
  const notice = fillNotice(report, "item");
  const sheets = plural(filled.pages.length, "sheet");
  const how = isPackTemplate(filled.template) ? ", packed by their outlines" : ` · ${filled.template.slots.length} per sheet`;
  toast(notice.kind, notice.title, notice.notPlaced ? `${sheets}${how}. ${notice.notPlaced}` : `${sheets}${how}`);
}
