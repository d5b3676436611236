/*
 * Supplies fixed text assets held as string literals: GLSL fragment programs paired with their
 * relative file names, and two complete Japanese HTML pages. The functions take no input and
 * change no shared state, so each call builds the same result and they can be called in any order.
 * The programs share one precision header, while the pages stand alone.
 */
#include "content/core/FixedTexts.h"

namespace content {

namespace {

// OpenGL ES fragment programs have no default float precision and would not compile without this;
// the GL_ES test hides it from desktop GLSL. The line breaks matter, since a preprocessor
// directive must end its line before the program text follows.
const char* kPrecision = "#ifdef GL_ES\nprecision mediump float;\n#endif\n\n";

} // namespace

// The uniform and varying names inside the sources are an interface: whoever sets u_time, u_size
// or u_matrix finds them by these names, and the varyings must match the vertex program's.
std::vector<std::pair<std::string, std::string>> shaderSources()
{
    // A std::string, so that + can join it to the literals; adjacent literals merge before the +
    // applies.
    std::string head = kPrecision;
    // In the masks the threshold is 1 - u_time with a soft edge: at u_time 0.5, mask values
    // 0.4375, 0.5 and 0.5625 keep 0, 0.5 and 1 of the old picture, so it fades as u_time falls.
    // The max with 0.0001 avoids dividing by zero. For the blind, size 0.1 and x 0.23 give 0.3,
    // cleared once u_time passes 0.3. For the mosaic, u_size 0.1 at u_time 0.5 makes blocks of
    // 0.05, and 0.12 samples the block centre 0.125.
    return {
        {"shader/MaskPositive.fsh",
         head + "// The old picture (overlay) vanishes where the mask is darker than a threshold that moves with u_time.\n"
                "varying vec4 v_color;\nvarying vec2 v_texCoord;\nuniform sampler2D u_texture;\nuniform sampler2D u_overlayTexture;\n"
                "uniform float u_time;\n\nvoid main()\n{\n    float mask = texture2D(u_texture, v_texCoord).r;\n"
                "    vec4 old = texture2D(u_overlayTexture, v_texCoord);\n"
                "    float keep = clamp((mask + u_time - 1.0) * 8.0 + 0.5, 0.0, 1.0);\n"
                "    gl_FragColor = vec4(old.rgb, old.a * keep) * v_color;\n}\n"},
        {"shader/MaskNegative.fsh",
         head + "// As the positive mask, with the mask inverted.\n"
                "varying vec4 v_color;\nvarying vec2 v_texCoord;\nuniform sampler2D u_texture;\nuniform sampler2D u_overlayTexture;\n"
                "uniform float u_time;\n\nvoid main()\n{\n    float mask = 1.0 - texture2D(u_texture, v_texCoord).r;\n"
                "    vec4 old = texture2D(u_overlayTexture, v_texCoord);\n"
                "    float keep = clamp((mask + u_time - 1.0) * 8.0 + 0.5, 0.0, 1.0);\n"
                "    gl_FragColor = vec4(old.rgb, old.a * keep) * v_color;\n}\n"},
        {"shader/ShaderBlind.fsh",
         head + "// Stripes of width u_size (a fraction of the width) close over the picture as u_time runs 0 to 1.\n"
                "varying vec4 v_color;\nvarying vec2 v_texCoord;\nuniform sampler2D u_texture;\nuniform float u_time;\n"
                "uniform float u_size;\n\nvoid main()\n{\n    float size = max(u_size, 0.0001);\n"
                "    float inStripe = mod(v_texCoord.x, size) / size;\n"
                "    vec4 color = texture2D(u_texture, v_texCoord) * v_color;\n"
                "    gl_FragColor = inStripe < u_time ? vec4(0.0) : color;\n}\n"},
        {"shader/ShaderMosaic.fsh",
         head + "// Blocks of u_size shrink to single pixels as u_time runs 0 to 1.\n"
                "varying vec4 v_color;\nvarying vec2 v_texCoord;\nuniform sampler2D u_texture;\nuniform float u_time;\n"
                "uniform float u_size;\n\nvoid main()\n{\n    float block = max(u_size * (1.0 - u_time), 0.0001);\n"
                "    vec2 coord = (floor(v_texCoord / block) + 0.5) * block;\n"
                "    if (u_time >= 1.0)\n        coord = v_texCoord;\n"
                "    gl_FragColor = texture2D(u_texture, coord) * v_color;\n}\n"},
        {"shader/ColorTransform.fsh",
         head + "// A 4x5 colour matrix (rows: r, g, b, a; the fifth column is an offset in 0..1), mixed in by u_time.\n"
                "varying vec4 v_color;\nvarying vec2 v_texCoord;\nuniform sampler2D u_texture;\nuniform float u_time;\n"
                "uniform float u_matrix[20];\n\nvoid main()\n{\n    vec4 c = texture2D(u_texture, v_texCoord);\n"
                "    vec4 t;\n"
                "    t.r = u_matrix[0] * c.r + u_matrix[1] * c.g + u_matrix[2] * c.b + u_matrix[3] * c.a + u_matrix[4];\n"
                "    t.g = u_matrix[5] * c.r + u_matrix[6] * c.g + u_matrix[7] * c.b + u_matrix[8] * c.a + u_matrix[9];\n"
                "    t.b = u_matrix[10] * c.r + u_matrix[11] * c.g + u_matrix[12] * c.b + u_matrix[13] * c.a + u_matrix[14];\n"
                "    t.a = u_matrix[15] * c.r + u_matrix[16] * c.g + u_matrix[17] * c.b + u_matrix[18] * c.a + u_matrix[19];\n"
                "    gl_FragColor = mix(c, clamp(t, 0.0, 1.0), u_time) * v_color;\n}\n"},
    };
}

// The wording refers to the game's own screens: tapping the agree button counts as consent, and
// enquiries go through the title screen's contact entry. Renaming either label means changing this
// text too.
std::string termsHtml()
{
    // The page declares UTF-8, so these literals must be compiled as UTF-8 bytes or the Japanese
    // text will be garbled.
    return "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"UTF-8\">\n<title>利用規約</title>\n</head>\n<body>\n"
           "<h1>利用規約</h1>\n"
           "<p>この規約は、本ゲーム「Glimmerdowntale」（以下「本サービス」）をご利用いただく際の条件を定めるものです。"
           "<strong>「同意する」をタップした時点で、本規約に同意したものとみなします。</strong></p>\n"
           "<h2>第1条（アカウント）</h2>\n"
           "<p>利用者は、ひとつの端末につきひとつのアカウントを利用できます。引継ぎ用のIDとパスワードは"
           "<b>他人に教えないで下さい</b>。</p>\n"
           "<h2>第2条（有料アイテム）</h2>\n"
           "<p>鍵などの有料アイテムは、購入した本人のアカウントでのみ利用できます。法令に定める場合を除き、払い戻しは致しません。</p>\n"
           "<h2>第3条（禁止事項）</h2>\n<p>利用者は、次の行為をしてはなりません。</p>\n<ul>\n"
           "<li>法令または公序良俗に反する行為</li>\n"
           "<li>不正な手段でアイテムやポイントを得る行為</li>\n"
           "<li>他の利用者への迷惑行為、なりすまし</li>\n"
           "<li>本サービスの運営を妨げる行為</li>\n</ul>\n"
           "<h2>第4条（サービスの変更と終了）</h2>\n"
           "<p>運営者は、事前にお知らせした上で本サービスの内容を変更し、または提供を終了することがあります。</p>\n"
           "<h2>第5条（お問い合わせ）</h2>\n"
           "<p>本規約と本サービスについてのお問い合わせは、タイトル画面の「お問い合わせ」からお送り下さい。</p>\n"
           "</body>\n</html>\n";
}

// The items are plain wording: no event or bonus data is read here, so a change to those does not
// reach this page until the text is edited.
std::string newsHtml()
{
    return "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"UTF-8\">\n<title>お知らせ</title>\n</head>\n<body>\n"
           "<h1>お知らせ</h1>\n<ul>\n<li><b>サービス開始のお知らせ</b><br>本日よりサービスを開始しました。"
           "ログインボーナスとして鍵をプレゼント中です。</li>\n"
           "<li><b>イベント開催予告</b><br>協力ボスイベントを近日開催予定です。お楽しみに！</li>\n</ul>\n</body>\n</html>\n";
}

} // namespace content
