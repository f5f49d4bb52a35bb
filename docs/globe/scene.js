// The page's plain globe, offline: no imagery, no terrain, no ion; then the view the query
// names (?view=globe: globe.js, a KML document; ?view=tileset: tileset.js, a 3D Tiles
// tileset), which finds what it needs in window.globePage.
// Query: ?view=NAME&width=PX&height=PX&heading=DEG&pitch=DEG&range=FACTOR, and the view's own.
// The view calls shoot once it is drawn: the title becomes "ready" and the canvas goes as PNG
// to POST /shot; a failure sets the title to "error: ..." and goes as text to POST /error
// (docs/globe/serve.py takes both).
(function () {
  "use strict";
  const query = new URLSearchParams(window.location.search);
  // The canvas gets exactly the size asked for, whatever the window's viewport is.
  const box = document.getElementById("globe");
  box.style.width = Number(query.get("width") || 1280) + "px";
  box.style.height = Number(query.get("height") || 800) + "px";

  let answered = false;
  function answer(path, body) {
    if (answered) return;
    answered = true;
    fetch(path, { method: "POST", body }).catch(() => {});
  }
  function fail(err) {
    const text = err && err.message ? err.message : String(err);
    document.title = "error: " + text;
    answer("error", text);
  }
  window.addEventListener("error", (e) => fail(e.error || e.message));
  window.addEventListener("unhandledrejection", (e) => fail(e.reason));

  Cesium.Ion.defaultAccessToken = "";
  const viewer = new Cesium.Viewer("globe", {
    baseLayer: false,
    baseLayerPicker: false,
    terrainProvider: new Cesium.EllipsoidTerrainProvider(),
    geocoder: false,
    homeButton: false,
    sceneModePicker: false,
    navigationHelpButton: false,
    animation: false,
    timeline: false,
    fullscreenButton: false,
    infoBox: false,
    selectionIndicator: false,
    skyBox: false,
    skyAtmosphere: false,
    shouldAnimate: false,
    contextOptions: { webgl: { preserveDrawingBuffer: true } },
  });
  const scene = viewer.scene;
  scene.globe.baseColor = Cesium.Color.fromCssColorString("#6f8f6a");
  scene.globe.showGroundAtmosphere = false;
  scene.backgroundColor = Cesium.Color.fromCssColorString("#1d2733");
  scene.fog.enabled = false;

  // Calls then once the scene has drawn ten frames and loaded() holds, with the globe's
  // tiles loaded too.
  function whenDrawn(loaded, then) {
    let frames = 0;
    const remove = scene.postRender.addEventListener(() => {
      frames += 1;
      if (frames >= 10 && loaded() && scene.globe.tilesLoaded) {
        remove();
        then();
      }
    });
  }
  function shoot() {
    document.title = "ready";
    // The drawing buffer is kept (preserveDrawingBuffer), so the last frame is there.
    scene.canvas.toBlob((png) => (png ? answer("shot", png) : fail("the canvas gave no picture")), "image/png");
  }

  window.globePage = {
    query,
    heading: Cesium.Math.toRadians(Number(query.get("heading") || 30)),
    pitch: Cesium.Math.toRadians(Number(query.get("pitch") || -45)),
    rangeFactor: Number(query.get("range") || 1),
    viewer,
    scene,
    fail,
    whenDrawn,
    shoot,
  };
  const view = query.get("view") || "globe";
  if (!/^[a-z]+$/.test(view)) {
    fail("no view named " + view);
    return;
  }
  const script = document.createElement("script");
  script.src = view + ".js";
  script.onerror = () => fail("the view " + view + " did not load");
  document.body.appendChild(script);
})();
